#include "regionfiles/xml_file.h"

#include "fileio/error_context.h"
#include "fileio/file_text.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

namespace segscore {

namespace {

// What the one pass of normaliseLineEnds over a file's bytes finds.
struct TextFacts {
  bool lineEndsChanged = false;               // a CR before the first NUL byte
  bool references = false;                    // an '&' before the first NUL byte
  std::size_t firstBang = std::string::npos;  // the first '!', past a NUL byte too
  // Where the last "xmlns" before the first NUL byte begins (npos if none); found while no
  // CR is met, as the line ends' change moves the text; when it is, the text's end.
  std::size_t lastXmlns = std::string::npos;
  bool leadBytes = false;  // a byte 0xEF (which begins U+FEFF, U+FFFE, U+FFFF) past the first
};

// Whether "xm" occurs in the n bytes at p: a loop without branches, which the compiler
// vectorises, so that the search for "xmlns" reads only the few blocks that may hold it.
bool mayHoldXmlns(const char* p, std::size_t n) {
  unsigned char any = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) any |= (p[i] == 'x') & (p[i + 1] == 'm');
  return any != 0;
}

// What the first version did to a file's bytes before parsing: it stopped at the first NUL
// byte and turned CR LF and a lone CR into LF. The bytes are looked at and copied in one
// pass of blocks that stay in the cache, as a large file would be read again for each look.
std::string normaliseLineEnds(const std::string& text, TextFacts& facts) {
  constexpr std::size_t kBlock = 8192;
  const std::size_t size = text.size();
  std::size_t end = size;
  std::string copy;
  copy.reserve(size + 1);  // and the NUL byte that parse() puts after it
  for (std::size_t at = 0; at < size; at += kBlock) {
    const char* block = text.data() + at;
    const std::size_t length = std::min(kBlock, size - at);
    if (facts.firstBang == std::string::npos)
      if (const void* bang = std::memchr(block, '!', length))
        facts.firstBang = at + static_cast<std::size_t>(static_cast<const char*>(bang) - block);
    if (end < size) {
      if (facts.firstBang != std::string::npos) break;
      continue;
    }
    std::size_t kept = length;
    if (const void* nul = std::memchr(block, '\0', length)) {
      kept = static_cast<std::size_t>(static_cast<const char*>(nul) - block);
      end = at + kept;
    }
    facts.references = facts.references || std::memchr(block, '&', kept) != nullptr;
    facts.leadBytes = facts.leadBytes || (kept > 0 && std::memchr(block + (at == 0), '\xEF',
                                                                  kept - (at == 0)) != nullptr);
    facts.lineEndsChanged = facts.lineEndsChanged || std::memchr(block, '\r', kept) != nullptr;
    if (facts.lineEndsChanged) {
      facts.lastXmlns = end < size ? end : size;
    } else if (const std::size_t reach = std::min(size - at, kept + 4);
               kept > 0 && mayHoldXmlns(block, reach)) {
      // Those that begin in the block, though they end in the next; none holds a NUL byte.
      for (const char* from = block;;) {
        const void* found =
            memmem(from, reach - static_cast<std::size_t>(from - block), "xmlns", 5);
        if (!found) break;
        from = static_cast<const char*>(found);
        facts.lastXmlns = at + static_cast<std::size_t>(from - block);
        ++from;
      }
    }
    copy.append(block, kept);
  }
  if (!facts.lineEndsChanged) return copy;
  std::string out;
  out.reserve(end + 1);
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < end && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool startsWith(std::string_view text, const char* prefix, std::size_t length) {
  return text.size() >= length && text.compare(0, length, std::string_view(prefix, length)) == 0;
}

// White space as std::isspace gives it in the classic locale, without the call.
bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// What a text that is no XML is, by its first bytes, for a message that says so; empty when
// it may be XML.
std::string recogniseOtherText(const std::string& text) {
  if (startsWith(text, "\0\0\0\x0CjP  ", 8)) return "a JPEG 2000 image";
  if (startsWith(text, "\xFF\xFE\0\0", 4) || startsWith(text, "\0\0\xFE\xFF", 4))
    return "UTF-32 text; only UTF-8 is read (save the file as UTF-8)";
  if (startsWith(text, "\xFF\xFE", 2) || startsWith(text, "\xFE\xFF", 2) ||
      (text.size() >= 2 && (text[0] == '\0' || text[1] == '\0')))
    return "UTF-16 text; only UTF-8 is read (save the file as UTF-8)";
  static const struct {
    const char* magic;
    std::size_t length;
    const char* what;
  } kKinds[] = {{"\x89PNG", 4, "a PNG image"},
                {"\xFF\xD8\xFF", 3, "a JPEG image"},
                {"II*\0", 4, "a TIFF image"},
                {"MM\0*", 4, "a TIFF image"},
                {"GIF8", 4, "a GIF image"},
                {"BM", 2, "a BMP image"},
                {"\xFF\x4F\xFF\x51", 4, "a JPEG 2000 image"},
                {"\x76\x2F\x31\x01", 4, "an OpenEXR image"},
                {"%PDF", 4, "a PDF document"},
                {"PK\x03\x04", 4, "a ZIP archive"}};
  for (const auto& kind : kKinds)
    if (startsWith(text, kind.magic, kind.length)) return kind.what;
  if (startsWith(text, "RIFF", 4) && text.size() >= 12 && text.compare(8, 4, "WEBP") == 0)
    return "a WebP image";
  // Netpbm: "P1" to "P7" and white space.
  if (text.size() >= 3 && text[0] == 'P' && text[1] >= '1' && text[1] <= '7' &&
      isSpace(static_cast<unsigned char>(text[2])))
    return "a PNM image";
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && (text[first] == '{' || text[first] == '[')) return "JSON";
  return "";
}

// The first version skipped a DOCTYPE up to its first '>', which ends inside an internal
// subset and leaves the rest to be misread; entity declarations are not for a page file
// anyway.
bool hasInternalSubset(const std::string& text, std::size_t firstBang) {
  // The first "<!DOCTYPE", found by its '!', which is rare in a page file where '<' is not;
  // the search starts at the first (firstBang), npos when there is none.
  if (firstBang == std::string::npos) return false;
  std::size_t doctype = std::string::npos;
  for (std::size_t bang = std::max<std::size_t>(firstBang, 1); bang < text.size(); ++bang) {
    const void* found = std::memchr(text.data() + bang, '!', text.size() - bang);
    if (!found) return false;
    bang = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    if (text[bang - 1] == '<' && text.compare(bang + 1, 7, "DOCTYPE") == 0) {
      doctype = bang - 1;
      break;
    }
  }
  if (doctype == std::string::npos) return false;
  const std::size_t end = text.find('>', doctype);
  const std::size_t bracket = text.find('[', doctype);
  return bracket != std::string::npos && bracket < end;
}

// The number of bytes of the UTF-8 sequence that lead starts, as the first version took it:
// continuation bytes are taken along whatever they are.
int sequenceLength(unsigned char lead) {
  if (lead < 0xC2) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF5) return 4;
  return 1;
}

// A code point as the first version wrote it in UTF-8: up to four bytes, nothing above
// 0x1FFFFF.
void appendUtf8(std::string& out, std::uint64_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x200000) {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes the reference at raw[i] (an '&') into out as the first version did; returns where
// the text goes on, or npos for a numeric reference that is broken (which it refused).
std::size_t decodeReference(std::string_view raw, std::size_t i, bool utf8, std::string& out) {
  // "&#" with nothing after it is broken too, as the first version refused it.
  if (i + 1 < raw.size() && raw[i + 1] == '#') {
    const bool hex = i + 2 < raw.size() && raw[i + 2] == 'x';
    const std::size_t digits = i + (hex ? 3 : 2);
    const std::size_t end = raw.find(';', digits);
    if (end == std::string_view::npos || (hex && digits >= raw.size())) return std::string::npos;
    // Accumulated from the last digit as it did, with its 32-bit place value.
    std::uint64_t code = 0;
    std::uint32_t place = 1;
    for (std::size_t k = end; k > digits; --k) {
      const int digit =
          hex ? hexValue(raw[k - 1])
              : (std::isdigit(static_cast<unsigned char>(raw[k - 1])) ? raw[k - 1] - '0' : -1);
      if (digit < 0) return std::string::npos;
      code += static_cast<std::uint32_t>(place * static_cast<std::uint32_t>(digit));
      place *= hex ? 16 : 10;
    }
    if (utf8)
      appendUtf8(out, code);
    else
      out += static_cast<char>(code);
    return end + 1;
  }
  static const struct {
    std::string_view name;
    char value;
  } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (const auto& entity : kEntities)
    if (raw.compare(i, entity.name.size(), entity.name) == 0) {
      out += entity.value;
      return i + entity.name.size();
    }
  // An '&' that starts no reference is dropped.
  return i + 1;
}

// Appends the character at raw[i] as the first version read it; returns where it ends, or
// npos for a broken numeric reference.
std::size_t appendCharacter(std::string_view raw, std::size_t i, bool utf8, std::string& out) {
  const int length = utf8 ? sequenceLength(static_cast<unsigned char>(raw[i])) : 1;
  if (length == 1) {
    if (raw[i] == '&') return decodeReference(raw, i, utf8, out);
    out += raw[i];
    return i + 1;
  }
  const std::size_t end = std::min(raw.size(), i + static_cast<std::size_t>(length));
  out.append(raw.substr(i, end - i));
  return end;
}

// A value as the readers saw it: up to its first NUL byte (a reference "&#0;" or "&#x;"
// gives one), as the first version handed values on as C strings.
void endAtNul(std::string& value) {
  const std::size_t nul = value.find('\0');
  if (nul != std::string::npos) value.resize(nul);
}

// raw decoded into out; npos, or where a broken numeric reference starts.
std::size_t decodeInto(std::string_view raw, bool utf8, std::string& out, bool whole = false) {
  if (raw.find('&') == std::string_view::npos) {
    out.assign(raw);
    return std::string::npos;
  }
  out.clear();
  for (std::size_t i = 0; i < raw.size();) {
    const std::size_t next = appendCharacter(raw, i, utf8, out);
    if (next == std::string::npos) return i;
    i = next;
  }
  if (!whole) endAtNul(out);
  return std::string::npos;
}

// Whether text begins with one of the marks that the first version skipped as white space
// in a text read as UTF-8: the byte-order mark, U+FFFE or U+FFFF.
bool startsWithMark(std::string_view text) {
  return startsWith(text, "\xEF\xBB\xBF", 3) || startsWith(text, "\xEF\xBF\xBE", 3) ||
         startsWith(text, "\xEF\xBF\xBF", 3);
}

// White space as the first version skipped it before text: blanks and, read as UTF-8, the
// marks of startsWithMark.
std::size_t skipLeadingSpace(std::string_view raw, bool utf8) {
  std::size_t i = 0;
  while (i < raw.size()) {
    if (utf8 && startsWithMark(raw.substr(i))) {
      i += 3;
      continue;
    }
    if (!isSpace(static_cast<unsigned char>(raw[i]))) break;
    ++i;
  }
  return i;
}

// raw condensed and decoded into out; npos, or where a broken numeric reference starts.
std::size_t condenseInto(std::string_view raw, bool utf8, std::string& out, bool whole = false) {
  out.clear();
  bool space = false;
  for (std::size_t i = skipLeadingSpace(raw, utf8); i < raw.size();) {
    if (isSpace(static_cast<unsigned char>(raw[i]))) {
      space = true;
      ++i;
      continue;
    }
    if (space) out += ' ';
    space = false;
    const std::size_t next = appendCharacter(raw, i, utf8, out);
    if (next == std::string::npos) return i;
    i = next;
  }
  if (!whole) endAtNul(out);
  return std::string::npos;
}

bool isBlank(std::string_view text) {
  for (const char c : text)
    if (!isSpace(static_cast<unsigned char>(c))) return false;
  return true;
}

// "row R, column C: " for the byte at offset of text.
std::string placeOf(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  std::size_t row = 1, lineStart = 0;
  for (std::size_t i = 0; i < offset; ++i)
    if (text[i] == '\n') ++row, lineStart = i + 1;
  std::size_t column = 1;
  for (std::size_t i = lineStart; i < offset; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
  return "row " + std::to_string(row) + ", column " + std::to_string(column) + ": ";
}

// What pugixml's status means, in the words of this tool.
std::string describeStatus(pugi::xml_parse_status status) {
  switch (status) {
    case pugi::status_unrecognized_tag:
      return "markup that is no element, comment, CDATA section or declaration";
    case pugi::status_bad_pi:
      return "a malformed declaration or processing instruction";
    case pugi::status_bad_comment:
      return "a malformed comment";
    case pugi::status_bad_cdata:
      return "a malformed CDATA section";
    case pugi::status_bad_doctype:
      return "a malformed DOCTYPE";
    case pugi::status_bad_pcdata:
      return "malformed text";
    case pugi::status_bad_start_element:
      return "a malformed start tag";
    case pugi::status_bad_attribute:
      return "a malformed attribute (a name, '=' and a value in quotes)";
    case pugi::status_bad_end_element:
      return "a malformed end tag";
    case pugi::status_end_element_mismatch:
      return "an end tag that does not match the open element";
    default:
      return "not well-formed XML";
  }
}

bool startsWithIgnoringCase(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - std::min(at, text.size()) < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(text[at + k])) != word[k]) return false;
  return true;
}

bool isNameByte(unsigned char c) {
  return c >= 127 || std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == ':';
}

}  // namespace

bool XmlDocument::readDeclaration(pugi::xml_node node, Declaration& declaration) const {
  // The first version took any "<?xml" for a declaration, "<?xml-stylesheet" too, and read
  // from it the values whose names start with version, encoding or standalone.
  if (node.type() != pugi::node_declaration &&
      !(node.type() == pugi::node_pi && startsWithIgnoringCase(node.name(), 0, "xml")))
    return false;
  const std::string_view s = source(node);
  const auto skipSpace = [&](std::size_t i) {
    while (i < s.size() && isSpace(static_cast<unsigned char>(s[i]))) ++i;
    return i;
  };
  declaration = Declaration();
  declaration.end = std::string::npos;
  std::size_t i = 3;
  while (i < s.size()) {
    if (s[i] == '>') {
      declaration.end = i + 1;
      return true;
    }
    i = skipSpace(i);
    std::string* value = startsWithIgnoringCase(s, i, "version")      ? &declaration.version
                         : startsWithIgnoringCase(s, i, "encoding")   ? &declaration.encoding
                         : startsWithIgnoringCase(s, i, "standalone") ? &declaration.standalone
                                                                      : nullptr;
    if (!value) {
      while (i < s.size() && s[i] != '>' && !isSpace(static_cast<unsigned char>(s[i]))) ++i;
      continue;
    }
    // An attribute: a name, '=', a value in quotes or up to a blank, '/' or '>'.
    while (i < s.size() && isNameByte(static_cast<unsigned char>(s[i]))) ++i;
    i = skipSpace(i);
    if (i >= s.size() || s[i] != '=') return true;
    i = skipSpace(i + 1);
    if (i >= s.size()) return true;
    if (s[i] == '"' || s[i] == '\'') {
      const std::size_t close = s.find(s[i], i + 1);
      if (close == std::string_view::npos) return true;
      if (decodeInto(s.substr(i + 1, close - i - 1), byteOrderMark_, *value) != std::string::npos)
        return true;
      i = close + 1;
    } else {
      const std::size_t start = i;
      while (i < s.size() && !isSpace(static_cast<unsigned char>(s[i])) && s[i] != '/' &&
             s[i] != '>') {
        if (s[i] == '"' || s[i] == '\'') return true;
        ++i;
      }
      value->assign(s.substr(start, i - start));
    }
  }
  return true;
}

XmlElement XmlElement::firstChildElement() const {
  for (pugi::xml_node child = node_.first_child(); nodePointer(child); child = child.next_sibling())
    if (child.type() == pugi::node_element) return {child, doc_};
  return {};
}

XmlElement XmlElement::nextSiblingElement() const {
  // Siblings are met in order, so the document's end (a top-level text) is met before
  // anything after it.
  const void* end = nodePointer(doc_->end_);
  for (pugi::xml_node next = node_.next_sibling(); nodePointer(next); next = next.next_sibling()) {
    if (nodePointer(next) == end) return {};
    if (next.type() == pugi::node_element) return {next, doc_};
  }
  return {};
}

XmlElement XmlElement::parentElement() const {
  const pugi::xml_node parent = node_.parent();
  if (parent.type() != pugi::node_element) return {};
  return {parent, doc_};
}

std::optional<std::string> XmlElement::attribute(const char* name) const {
  const pugi::xml_attribute a = node_.attribute(name);
  if (!a) return std::nullopt;
  return doc_->decode(a.value());
}

std::optional<std::string_view> XmlElement::attributeView(const char* name,
                                                          std::string& scratch) const {
  const pugi::xml_attribute a = node_.attribute(name);
  if (!a) return std::nullopt;
  return doc_->decodeView(a.value(), scratch);
}

std::optional<std::string> XmlElement::text() const {
  std::string scratch;
  const std::optional<std::string_view> value = textView(scratch);
  if (!value) return std::nullopt;
  return std::string(*value);
}

std::optional<std::string_view> XmlElement::textView(std::string& scratch) const {
  for (pugi::xml_node first = node_.first_child(); first; first = first.next_sibling()) {
    const pugi::xml_node_type type = first.type();
    if (type == pugi::node_cdata) return std::string_view(first.value());
    if (type != pugi::node_pcdata) return std::nullopt;
    // Blank text is passed over: isBlankText's answer, from the one condensing of it.
    const std::string_view value = doc_->condenseView(first.value(), scratch);
    if (!isBlank(value)) return value;
  }
  return std::nullopt;
}

std::string XmlDocument::decode(std::string_view raw, bool whole) const {
  std::string value;
  decodeInto(raw, utf8_, value, whole);  // parse() refused a broken reference
  return value;
}

std::string_view XmlDocument::decodeView(std::string_view raw, std::string& scratch) const {
  if (raw.find('&') == std::string_view::npos) return raw;
  decodeInto(raw, utf8_, scratch);
  return scratch;
}

std::string XmlDocument::condense(std::string_view raw, bool whole) const {
  std::string value;
  if (whole) {
    condenseInto(raw, utf8_, value, whole);
    return value;
  }
  return std::string(condenseView(raw, value));
}

std::string_view XmlDocument::condenseView(std::string_view raw, std::string& scratch) const {
  // Most text (a number) has nothing to condense or decode.
  bool plain = true;
  for (std::size_t i = 0; plain && i < raw.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(raw[i]);
    plain = c != '&' && !isSpace(c) && !(utf8_ && c >= 0xC2);
  }
  if (plain) return raw;
  condenseInto(raw, utf8_, scratch);
  return scratch;
}

bool XmlDocument::isBlankText(pugi::xml_node node) const {
  // Whether the condensed text is blank; without an '&' that is whether it is all skipped.
  if (node.type() != pugi::node_pcdata) return false;
  const std::string_view raw = node.value();
  if (raw.find('&') == std::string_view::npos) return skipLeadingSpace(raw, utf8_) == raw.size();
  return isBlank(condense(raw));
}

bool XmlDocument::endsBefore(pugi::xml_node topLevelNode) const {
  if (!end_) return false;
  for (pugi::xml_node n = end_; n; n = n.next_sibling())
    if (n == topLevelNode) return true;
  return false;
}

std::string_view XmlDocument::source(pugi::xml_node node) const {
  const std::ptrdiff_t offset = node.offset_debug();
  if (offset < 0) return {};
  const auto at = static_cast<std::size_t>(offset);
  if (!written_.empty()) return at > written_.size() ? std::string_view() : written_.substr(at);
  // After parse(), only the markup kept as written is at hand.
  for (const KeptMarkup& kept : markup_)
    if (at >= kept.begin && at <= kept.begin + kept.text.size())
      return std::string_view(kept.text).substr(at - kept.begin);
  return {};
}

XmlElement XmlDocument::root() const {
  for (pugi::xml_node child = doc_.first_child(); child && child != end_;
       child = child.next_sibling())
    if (child.type() == pugi::node_element) return {child, this};
  return {};
}

void XmlDocument::parse(const std::string& input, const std::string& expected) {
  if (const std::string other = recogniseOtherText(input); !other.empty())
    throw std::runtime_error(other.rfind("UTF-", 0) == 0 ? other
                                                         : other + ", not XML: give " + expected);
  doc_.reset();
  markup_.clear();
  gathered_.clear();
  gatheredFor_.clear();
  TextFacts facts;
  text_ = normaliseLineEnds(input, facts);
  // pugixml parses text_ in place, ending names and values with NUL bytes: the messages and
  // the markup read as written read the text as it was, which is input itself unless line
  // ends were changed (then a copy).
  std::string copy;
  if (facts.lineEndsChanged) {
    copy = text_;
    written_ = copy;
  } else {
    written_ = std::string_view(input).substr(0, text_.size());
  }
  struct Forget {
    std::string_view& written;
    ~Forget() { written = {}; }
  } forget{written_};
  byteOrderMark_ = startsWith(text_, "\xEF\xBB\xBF", 3);
  // As UTF-8 (skipping the non-characters U+FFFE and U+FFFF too) only after a byte-order mark.
  const std::size_t first = skipLeadingSpace(text_, byteOrderMark_);
  if (first == text_.size())
    throw std::runtime_error(std::string(text_.empty() ? "an empty file" : "only white space") +
                             ", not XML: give " + expected);
  if (text_[first] != '<') throw std::runtime_error("not XML: give " + expected);
  // In the whole input, past a NUL byte too, as the first version looked.
  if (hasInternalSubset(input, facts.firstBang))
    throw std::runtime_error(
        "a DOCTYPE with an internal subset (entity declarations), which is not read");

  end_ = pugi::xml_node();
  // pugixml reads a text that it copies with a NUL byte after it, and one parsed in place
  // without (which ends some texts otherwise, "<a/>x<" or "<~"): the NUL is put there.
  text_.push_back('\0');
  // A text without an '&' holds no reference, broken or not: no value need be looked at.
  const bool references = facts.references;
  const unsigned options = pugi::parse_cdata | pugi::parse_comments | pugi::parse_declaration |
                           pugi::parse_pi | pugi::parse_doctype | pugi::parse_fragment;
  const pugi::xml_parse_result result =
      doc_.load_buffer_inplace(text_.data(), text_.size(), options, pugi::encoding_utf8);
  text_.pop_back();
  // The top level as the first version read it, node by node: a declaration (the first one)
  // settles whether the text is UTF-8, which then skips the non-characters U+FFFE and U+FFFF
  // as blanks too; the document ends at the first other text; numeric references in the root
  // become UTF-8 when the text was UTF-8 by then (after a byte-order mark or a declaration
  // naming UTF-8 or no encoding), else one byte each.
  bool utf8 = byteOrderMark_, settled = byteOrderMark_, rootSeen = false;
  for (pugi::xml_node child = doc_.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_pcdata) {
      const std::string_view value = child.value();
      if (skipLeadingSpace(value, utf8) == value.size()) continue;
      end_ = child;
      break;
    }
    if (child.type() == pugi::node_element && !rootSeen) {
      rootSeen = true;
      utf8_ = utf8;
    }
    if (Declaration declaration; !settled && readDeclaration(child, declaration)) {
      std::string& encoding = declaration.encoding;
      for (char& c : encoding) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      utf8 = encoding.empty() || encoding.rfind("utf-8", 0) == 0 || encoding.rfind("utf8", 0) == 0;
      settled = true;
    }
  }
  if (!rootSeen) utf8_ = utf8;
  // pugixml passes over a '<' that starts nothing at the text's end after top-level text.
  if (const std::size_t last = written_.find_last_not_of(" \t\n\r\v\f");
      result && last != std::string::npos && written_[last] == '<')
    throw std::runtime_error(placeOf(written_, last) +
                             describeStatus(pugi::status_unrecognized_tag));
  const std::string tooDeep =
      "elements nested deeper than " + std::to_string(kMaxXmlNesting) + " levels";
  if (!result) {
    // The nesting limit first, as the readers would otherwise recurse that deep; a partial
    // tree shows it too.
    if (deepestNesting() > kMaxXmlNesting) throw std::runtime_error(tooDeep);
    auto offset = static_cast<std::size_t>(result.offset);
    const std::string what = describeStatus(result.status);
    // An end tag is placed at its "</"; an element left open at the text's end.
    const bool endTag = offset >= 2 && written_.compare(offset - 2, 2, "</") == 0;
    if (endTag) offset -= 2;
    const bool atEnd = offset + 1 >= written_.size() ||
                       (result.status == pugi::status_end_element_mismatch && !endTag);
    if (atEnd)
      throw std::runtime_error(
          "at the end of the file (it ends too soon): " +
          (result.status == pugi::status_end_element_mismatch ? "an element is not closed" : what));
    throw std::runtime_error(placeOf(written_, offset) + what);
  }
  int deepest = 0;
  const std::string fault = check(deepest, references, facts.lastXmlns, facts.leadBytes);
  if (deepest > kMaxXmlNesting) throw std::runtime_error(tooDeep);
  if (!fault.empty()) throw std::runtime_error(fault);
}

// Refuses what parses with pugixml but the first version refused, so that every file it
// refused is still refused: two attributes of one name, a broken numeric character
// reference, an element name that starts with ':'. One walk over the nodes, which also
// measures the nesting and notes whether any element but the root declares a namespace.
std::string XmlDocument::check(int& deepest, bool references, std::size_t lastXmlns,
                               bool leadBytes) {
  std::string scratch, fault;
  const pugi::xml_node root = this->root().node();
  declarationsOnRootOnly_ = true;
  // An attribute follows its element's name in the text, parsed in place: an element named
  // after the last "xmlns" declares no namespace, and its attributes need not be looked at.
  const char* const declarationsEnd =
      lastXmlns == std::string::npos ? text_.data() : text_.data() + lastXmlns;
  gathered_.clear();
  gatheredFor_ = prepared_;
  Gatherer gatherer{*this, gatheredFor_, nodePointer(root), false, {}};
  forEachNode([&](pugi::xml_node node, int depth) {
    const pugi::xml_node_type type = node.type();
    if (type != pugi::node_element) {
      if (fault.empty() && (type != pugi::node_pcdata || references))
        fault = faultOf(node, references, scratch);
      if (type == pugi::node_pi || type == pugi::node_declaration || type == pugi::node_doctype)
        keepMarkup(node);
      return;
    }
    deepest = std::max(deepest, depth);
    if (!fault.empty()) return;
    if (!gatheredFor_.empty()) gatherer.step(node, depth);
    const pugi::xml_attribute first = node.first_attribute();
    if (node.name()[0] == ':' || leadBytes || (first && (references || first.next_attribute()))) {
      fault = faultOf(node, references, scratch);
      if (!fault.empty()) return;
    }
    if (declarationsOnRootOnly_ && std::less<const char*>()(node.name(), declarationsEnd) &&
        nodePointer(node) != nodePointer(root))
      for (pugi::xml_attribute a = first; a; a = a.next_attribute())
        if (const char* name = a.name(); name[0] == 'x' && std::strncmp(name, "xmlns", 5) == 0)
          declarationsOnRootOnly_ = false;
  });
  if (root) {
    rootBegin_ = root.offset_debug();
    rootEnd_ = static_cast<std::ptrdiff_t>(text_.size());
    for (pugi::xml_node next = root.next_sibling(); next; next = next.next_sibling())
      if (next.offset_debug() >= 0) {
        rootEnd_ = next.offset_debug();
        break;
      }
  }
  return fault;
}

void XmlDocument::Gatherer::step(pugi::xml_node element, int depth) {
  if (depth == 1) inRoot = nodePointer(element) == root;
  if (!inRoot || depth < 2) return;
  if (depth == 2) rootChild = element;
  const std::string_view name = element.name();
  if (name.size() >= suffix.size() &&
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    doc.gathered_.push_back({element, rootChild, depth});
}

const std::vector<XmlDocument::GatheredElement>& XmlDocument::elementsEndingWith(
    const std::string& suffix) const {
  if (suffix == gatheredFor_) return gathered_;
  gathered_.clear();
  gatheredFor_ = suffix;
  Gatherer gatherer{*this, gatheredFor_, nodePointer(root().node()), false, {}};
  forEachNode([&](pugi::xml_node node, int depth) {
    if (node.type() == pugi::node_element) gatherer.step(node, depth);
  });
  return gathered_;
}

bool XmlDocument::bindsAtRoot(pugi::xml_node element) const {
  if (!declarationsOnRootOnly_) return false;
  const std::ptrdiff_t offset = element.offset_debug();
  return offset >= rootBegin_ && offset < rootEnd_;
}

pugi::xml_attribute XmlDocument::namespaceBinding(pugi::xml_node element,
                                                  const char* declaration) const {
  // Where only the root declares namespaces, as nearly every file does, an element inside
  // it takes the root's: no walk up its ancestors.
  if (declarationsOnRootOnly_) {
    if (bindsAtRoot(element)) return root().node().attribute(declaration);
    return element.attribute(declaration);
  }
  for (pugi::xml_node scope = element; scope.type() == pugi::node_element; scope = scope.parent())
    if (const pugi::xml_attribute uri = scope.attribute(declaration)) return uri;
  return {};
}

void XmlDocument::keepMarkup(pugi::xml_node node) {
  const std::ptrdiff_t offset = node.offset_debug();
  if (offset < 0) return;
  // From its '<' to its end: "?>" for a declaration or processing instruction, the first '>'
  // for a DOCTYPE (parse() refused one that holds a '>' before its end).
  std::size_t begin = static_cast<std::size_t>(offset);
  while (begin > 0 && written_[begin - 1] != '<') --begin;
  if (begin > 0) --begin;
  const bool instruction = node.type() != pugi::node_doctype;
  std::size_t end = instruction ? written_.find("?>", static_cast<std::size_t>(offset))
                                : written_.find('>', static_cast<std::size_t>(offset));
  end = end == std::string_view::npos ? written_.size() : end + (instruction ? 2 : 1);
  markup_.push_back({begin, std::string(written_.substr(begin, end - begin))});
}

std::string XmlDocument::faultOf(pugi::xml_node node, bool references, std::string& scratch) const {
  const auto where = [&](std::size_t within = 0) {
    const std::ptrdiff_t offset = node.offset_debug();
    return offset < 0 ? std::string()
                      : placeOf(written_, static_cast<std::size_t>(offset) + within);
  };
  const pugi::xml_node_type type = node.type();
  if (type == pugi::node_pcdata) {
    const std::string_view value = node.value();
    if (value.find('&') == std::string_view::npos) return "";
    const std::size_t broken = decodeInto(value, utf8_, scratch);
    if (broken == std::string::npos) return "";
    return where(broken) + "a broken numeric character reference (\"&#...;\")";
  }
  if (type == pugi::node_pi || type == pugi::node_declaration || type == pugi::node_doctype) {
    // Markup that the first version read up to its first '>', or as a declaration: it must
    // end there, or the rest would have been read otherwise.
    Declaration declaration;
    bool ends = true;
    if (readDeclaration(node, declaration)) {
      const std::string_view markup = source(node);
      const std::size_t close = markup.find("?>");
      ends = close != std::string_view::npos && declaration.end == close + 2;
    } else {
      ends = std::strchr(node.value(), '>') == nullptr;
    }
    if (ends) return "";
    return where() + "markup that holds '>' before its end, or a malformed declaration";
  }
  if (type != pugi::node_element) return "";
  if (node.name()[0] == ':') return where() + "an element name that starts with ':'";
  // The first version skipped such a mark after '<' and before an attribute (reading "<\uFFFFa>"
  // as "<a>") where the name is read whole here: refused rather than read otherwise.
  constexpr const char* kMarks = "a name that starts with U+FEFF, U+FFFE or U+FFFF";
  if (startsWithMark(node.name())) return where() + "an element with " + kMarks;
  // The names of the first attributes, held for the check of two of one name (compared by
  // their first byte before the whole); an element with more compares the rest in the tree.
  constexpr std::size_t kHeld = 16;
  const char* names[kHeld];
  std::size_t held = 0;
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    const char* name = a.name();
    bool twice = false;
    if (held < kHeld) {
      for (std::size_t k = 0; k < held && !twice; ++k)
        twice = names[k][0] == name[0] && std::strcmp(names[k], name) == 0;
      names[held++] = name;
    } else {
      for (pugi::xml_attribute b = node.first_attribute(); b != a && !twice; b = b.next_attribute())
        twice = std::strcmp(b.name(), name) == 0;
    }
    if (twice) return where() + "element " + node.name() + " has two attributes \"" + name + "\"";
    if (startsWithMark(name))
      return where() + "element " + node.name() + " has an attribute with " + kMarks;
    if (!references) continue;
    const std::string_view value = a.value();
    if (value.find('&') != std::string_view::npos &&
        decodeInto(value, utf8_, scratch) != std::string::npos)
      return where() + "attribute \"" + a.name() +
             "\": a broken numeric character reference (\"&#...;\")";
  }
  return "";
}

int XmlDocument::deepestNesting() const {
  int deepest = 0;
  forEachNode([&](pugi::xml_node node, int depth) {
    if (node.type() == pugi::node_element) deepest = std::max(deepest, depth);
  });
  return deepest;
}

template <class Visit>
void XmlDocument::forEachNode(const Visit& visit) const {
  // In document order, as the nodes lie in memory, without recursion. The document's end
  // is a top-level node: the walk stops there, before what follows it.
  int depth = 1;
  const void* end = nodePointer(end_);
  for (pugi::xml_node node = doc_.first_child(); nodePointer(node) && nodePointer(node) != end;) {
    visit(node, depth);
    if (const pugi::xml_node child = node.first_child(); nodePointer(child)) {
      node = child;
      ++depth;
      continue;
    }
    pugi::xml_node next = node.next_sibling();
    while (!nodePointer(next) && depth > 1) {
      node = node.parent();
      --depth;
      next = node.next_sibling();
    }
    node = next;
  }
}

void parseXmlFileText(const std::string& text, const std::string& path, XmlDocument& doc,
                      const std::string& expected) {
  withContext(path + ": ", [&] { doc.parse(text, expected); });
}

void loadXmlFile(const std::string& path, XmlDocument& doc, const std::string& expected) {
  parseXmlFileText(readFileText(path), path, doc, expected);
}

bool loadXmlFileIfPresent(const std::string& path, XmlDocument& doc, const std::string& expected) {
  std::string text;
  if (!readFileTextIfPresent(path, text)) return false;
  parseXmlFileText(text, path, doc, expected);
  return true;
}

void appendEscaped(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        if (c < 32) {
          static const char kDigits[] = "0123456789ABCDEF";
          out += "&#x";
          out += kDigits[c >> 4];
          out += kDigits[c & 15];
          out += ';';
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
}

namespace {

// The first version's print of a parsed document, node by node.
class Printer {
 public:
  Printer(const XmlDocument& doc, std::string& out) : doc_(doc), out_(out) {}

  void node(pugi::xml_node n, int depth, const std::string& appended = std::string()) {
    if (XmlDocument::Declaration d; doc_.readDeclaration(n, d)) return declaration(d);
    switch (n.type()) {
      case pugi::node_element:
        element(n, depth, appended);
        break;
      case pugi::node_pcdata:
        appendEscaped(out_, doc_.condense(n.value(), true));
        break;
      case pugi::node_cdata:
        out_ += '\n';
        indent(depth);
        out_ += "<![CDATA[";
        out_ += n.value();
        out_ += "]]>\n";
        break;
      case pugi::node_comment:
        indent(depth);
        out_ += "<!--";
        out_ += n.value();
        out_ += "-->";
        break;
      default:
        // A processing instruction or DOCTYPE, as it stands up to its '>'.
        indent(depth);
        out_ += '<';
        out_ += markup(n);
        out_ += '>';
    }
  }

 private:
  void indent(int depth) { out_.append(static_cast<std::size_t>(depth) * 4, ' '); }

  // The source of a processing instruction or DOCTYPE between '<' and its first '>'.
  std::string_view markup(pugi::xml_node n) const {
    std::string_view source = doc_.source(n);
    // pugixml places no empty DOCTYPE.
    if (source.data() == nullptr) return "!DOCTYPE";
    const std::size_t start = n.type() == pugi::node_pi ? 1 : std::string_view("!DOCTYPE ").size();
    // The source starts at the name (after "<?") or the value (after "<!DOCTYPE" and blanks).
    const char* begin = source.data();
    if (n.type() == pugi::node_pi) {
      begin -= start;
    } else {
      // Back to the '<' that opens it: its value may hold "!DOCTYPE" itself.
      while (begin[-1] != '<') --begin;
    }
    const std::string_view all(begin,
                               source.size() + static_cast<std::size_t>(source.data() - begin));
    return all.substr(0, all.find('>'));
  }

  void declaration(const XmlDocument::Declaration& declaration) {
    const std::string* values[3] = {&declaration.version, &declaration.encoding,
                                    &declaration.standalone};
    const char* names[3] = {"version", "encoding", "standalone"};
    bool quote = false;
    for (int k = 0; k < 3; ++k) quote = quote || values[k]->find('"') != std::string::npos;
    out_ += "<?xml ";
    for (int k = 0; k < 3; ++k) {
      if (values[k]->empty()) continue;
      out_ += names[k];
      out_ += "=\"";
      if (quote)
        appendEscaped(out_, *values[k]);
      else
        out_ += *values[k];
      out_ += "\" ";
    }
    out_ += "?>";
  }

  void element(pugi::xml_node n, int depth, const std::string& appended) {
    indent(depth);
    out_ += '<';
    out_ += n.name();
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
      out_ += ' ';
      appendEscaped(out_, a.name());
      const std::string value = doc_.decode(a.value(), true);
      const char quote = value.find('"') == std::string::npos ? '"' : '\'';
      out_ += '=';
      out_ += quote;
      appendEscaped(out_, value);
      out_ += quote;
    }
    std::vector<pugi::xml_node> children;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
      if (!doc_.isBlankText(c)) children.push_back(c);
    if (children.empty() && appended.empty()) {
      out_ += " />";
    } else if (appended.empty() && children.size() == 1 &&
               (children[0].type() == pugi::node_pcdata ||
                children[0].type() == pugi::node_cdata)) {
      out_ += '>';
      node(children[0], depth + 1);
      out_ += "</";
      out_ += n.name();
      out_ += '>';
    } else {
      out_ += '>';
      for (const pugi::xml_node c : children) {
        if (c.type() != pugi::node_pcdata && c.type() != pugi::node_cdata) out_ += '\n';
        node(c, depth + 1);
      }
      if (!appended.empty()) {
        out_ += '\n';
        out_ += appended;
      }
      out_ += '\n';
      indent(depth);
      out_ += "</";
      out_ += n.name();
      out_ += '>';
    }
  }

  const XmlDocument& doc_;
  std::string& out_;
};

}  // namespace

std::string printXmlDocument(const XmlDocument& doc, const std::string& appendUnderRoot) {
  std::string out;
  if (doc.startsWithByteOrderMark()) out += "\xEF\xBB\xBF";
  Printer printer(doc, out);
  const pugi::xml_node root = doc.root().node();
  for (pugi::xml_node n = doc.top().first_child(); n && !doc.endsBefore(n); n = n.next_sibling()) {
    // Top-level text before the document's end was blank when it was read (as the encoding
    // stood there: a declaration after the root may have made U+FFFE blank), so none prints.
    if (n.type() == pugi::node_pcdata) continue;
    printer.node(n, 0, n == root ? appendUnderRoot : std::string());
    out += '\n';
  }
  return out;
}

}  // namespace segscore
