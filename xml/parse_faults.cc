// What pugixml parses that the tool refuses: the checks of one walk over a parsed document.
#include "xml/parse_faults.h"

#include "xml/node_walk.h"
#include "xml/references.h"
#include "xml/xml_document.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace segscore {

// A DOCTYPE with an internal subset is refused: the DOCTYPE is taken up to its first '>'
// (printed so, xml_print.cc), which would end inside the subset and leave the rest to be
// misread; and entity declarations are not for a page file.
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

// Refuses what parses with pugixml but this tool refuses: two attributes of one name, a
// broken numeric character reference (references.cc), an element or attribute name that starts
// with ':' or a name that starts with a mark of startsWithMark, markup that holds '>' before its
// end. One walk over the nodes, which also measures the nesting and notes whether any element but
// the root declares a namespace.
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
    if (node.name()[0] == ':' || leadBytes ||
        (first && (references || first.next_attribute() || first.name()[0] == ':'))) {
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
    // Markup that is taken up to its first '>', or read as a declaration (readDeclaration),
    // must end there: otherwise the print and the declaration's values would take its rest
    // for something else.
    // Another processing instruction ends at its "?>" alone: a '>' inside it is its text.
    Declaration declaration;
    bool ends = true;
    if (readDeclaration(node, declaration)) {
      const std::string_view markup = source(node);
      const std::size_t close = markup.find("?>");
      ends = close != std::string_view::npos && declaration.end == close + 2;
    } else if (type == pugi::node_pi) {
      ends = true;
    } else {
      ends = std::strchr(node.value(), '>') == nullptr;
    }
    if (ends) return "";
    return where() + "markup that holds '>' before its end, or a malformed declaration";
  }
  if (type != pugi::node_element) return "";
  if (node.name()[0] == ':') return where() + "an element name that starts with ':'";
  // A name that starts with such a mark is refused: read as white space, as it is before
  // text (skipLeadingSpace), "<\uFFFFa>" would be the element "a", read as part of the name
  // another; refusing it leaves no doubt, and no page file holds one.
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
    // As an element's: a name of no prefix before its ':' is refused rather than read as the
    // name it would be without it.
    if (name[0] == ':')
      return where() + "element " + node.name() + " has an attribute \"" + name +
             "\" whose name starts with ':'";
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

}  // namespace segscore
