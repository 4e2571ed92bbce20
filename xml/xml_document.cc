#include "xml/xml_document.h"

#include "xml/line_ends.h"
#include "xml/other_texts.h"
#include "xml/parse_faults.h"
#include "xml/references.h"

#include <cctype>
#include <stdexcept>
#include <utility>

namespace segscore {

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
  // In the whole input, past a NUL byte too: a DOCTYPE anywhere is looked at.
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
  // The top level, node by node: a declaration (the first one) settles whether the text is
  // UTF-8, which then skips the non-characters U+FFFE and U+FFFF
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

}  // namespace segscore
