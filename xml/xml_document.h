// The XML files of the tool, parsed with pugixml and read by these rules. Values decode their
// character references this way: an unknown "&name;" loses its '&', and a numeric reference
// in a file that declares no UTF-8 becomes one byte. Element text has its white space
// condensed (runs become one blank, the ends are trimmed), and the document ends at the first
// text outside its elements. Parsing refuses a missing or empty file, text that is not XML
// (an image, a PDF, JSON, UTF-16), malformed markup, a DOCTYPE with entity declarations, an
// element with two attributes of one name, a broken numeric character reference and nesting
// deeper than kMaxXmlNesting.
//
// Each rule, the odd ones too, is kept because the regions of the page files users hold, the
// converted files saved from them and the files refused all follow from it: a change to one
// changes outputs. The case tables of xml_file_test.cc hold each, and the differential tests
// and fuzz targets hold the whole against a frozen reference reading.
//
// The layer's files, one job each: line_ends.h (the bytes before the parse), other_texts.h
// (what a text that is no XML is), references.h (character data), declaration.cc,
// parse_faults.h (what the parse refuses), namespaces.h, gathering.cc (elements by suffix),
// xml_print.h (the saved layout) and xml_file.h (files from disk).
#pragma once

#include <pugixml.hpp>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace segscore {

// The deepest element nesting a parsed text may have. A page file is about eight levels
// deep; the readers walk the elements recursively.
inline constexpr int kMaxXmlNesting = 1000;

class XmlDocument;

// The node's handle as a pointer, for the walks' tests and comparisons of nodes at every step,
// read without a call: pugixml's own tests and internal_object() are not inline. A node is
// its one pointer and is trivially copyable, so its bytes are that pointer's.
inline const void* nodePointer(const pugi::xml_node& node) {
  static_assert(std::is_trivially_copyable_v<pugi::xml_node> &&
                sizeof(pugi::xml_node) == sizeof(pugi::xml_node_struct*));
  pugi::xml_node_struct* pointer;
  std::memcpy(&pointer, &node, sizeof pointer);
  return pointer;
}

// One element of a parsed document (or none: a null element tests false).
class XmlElement {
 public:
  XmlElement() = default;
  XmlElement(pugi::xml_node node, const XmlDocument* doc) : node_(node), doc_(doc) {}

  explicit operator bool() const { return nodePointer(node_) != nullptr; }
  // The name as it stands in the file, prefix included ("pc:TextRegion").
  std::string_view name() const { return node_.name(); }
  XmlElement firstChildElement() const;
  XmlElement nextSiblingElement() const;
  // The parent element; null at the root.
  XmlElement parentElement() const;
  // The decoded value of the attribute called name, or nullopt when the element has none.
  std::optional<std::string> attribute(const char* name) const;
  // As attribute, without a copy: a view of the value as it stands when it holds no
  // reference, else of scratch, which receives it decoded. Valid while both live.
  std::optional<std::string_view> attributeView(const char* name, std::string& scratch) const;
  bool hasAttribute(const char* name) const { return static_cast<bool>(node_.attribute(name)); }
  // The element's text: the condensed value of its first child that is not blank text, when
  // that is text (or CDATA, as it stands); nullopt when it has none or that child is an
  // element, a comment or other markup.
  std::optional<std::string> text() const;
  // As text, without a copy where nothing is condensed or decoded: a view of the document or
  // of scratch. Valid while both live.
  std::optional<std::string_view> textView(std::string& scratch) const;
  pugi::xml_node node() const { return node_; }
  const XmlDocument& document() const { return *doc_; }

 private:
  pugi::xml_node node_;
  const XmlDocument* doc_ = nullptr;
};

// A parsed XML text.
class XmlDocument {
 public:
  friend class XmlElement;
  XmlDocument() = default;
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // Parses text, which ends at its first NUL byte; CR LF and a lone CR read as LF. Throws
  // std::runtime_error with the fault, "row R, column C: <what is wrong>" where it has a
  // place, and for a text that is not XML "<what it is>, not XML: give <expected>" ('a PNG
  // image, not XML: give PAGE, ALTO, hOCR, ...'). A text without
  // a root element (only a declaration or comments) is not refused here.
  void parse(const std::string& text, const std::string& expected);

  // The first element of the document, which the readers take as its root; null if none.
  XmlElement root() const;

  // An element below the root whose name ends with a suffix asked for (elementsEndingWith).
  struct GatheredElement {
    pugi::xml_node element;
    pugi::xml_node rootChild;  // the child of the root that it is or lies in
    int depth = 0;             // 2 for a child of the root, 3 for a grandchild, ...
  };
  // The elements below the root whose names (as they stand, prefix included) end with suffix,
  // in document order: gathered by parse() when it was prepared for suffix, else by a walk
  // over the nodes now. Valid until the next call with another suffix or the next parse().
  const std::vector<GatheredElement>& elementsEndingWith(const std::string& suffix) const;
  // Asks the next parse() to gather elementsEndingWith(suffix) in its own walk over the nodes,
  // so that no second walk is needed; empty: nothing.
  void prepareElementsEndingWith(std::string suffix) { prepared_ = std::move(suffix); }
  // Whether the text began with a UTF-8 byte-order mark.
  bool startsWithByteOrderMark() const { return byteOrderMark_; }

  // The value of a raw attribute value or text, its references decoded: up to its first NUL
  // byte (a reference "&#0;" gives one) for the readers, which take values as C strings, or
  // whole for the print.
  std::string decode(std::string_view raw, bool whole = false) const;
  // decode(raw) as a view: raw itself when it holds no reference, else scratch, which
  // receives the decoded value.
  std::string_view decodeView(std::string_view raw, std::string& scratch) const;
  // The condensed and decoded value of raw element text; blank text gives an empty string.
  std::string condense(std::string_view raw, bool whole = false) const;
  // condense(raw) as a view: raw itself when nothing is condensed or decoded, else scratch,
  // which receives the value.
  std::string_view condenseView(std::string_view raw, std::string& scratch) const;
  // Whether node is text that is dropped as blank: white space and, in a UTF-8 text, the
  // marks of startsWithMark (references.h), once condensed.
  bool isBlankText(pugi::xml_node node) const;
  // The nodes of the document up to where it ends (the first text outside its elements).
  bool endsBefore(pugi::xml_node topLevelNode) const;
  // The text of the source from the node's name or value onwards, for markup kept as written.
  std::string_view source(pugi::xml_node node) const;
  pugi::xml_node top() const { return doc_; }
  // The attribute named declaration ("xmlns" or "xmlns:P") on the nearest ancestor-or-self of
  // element that carries it; null when none does.
  pugi::xml_attribute namespaceBinding(pugi::xml_node element, const char* declaration) const;
  // Whether element takes its namespaces from the root alone (no element but the root
  // declares any, and element is inside it), so that a lookup's answer holds for all such.
  bool bindsAtRoot(pugi::xml_node element) const;
  // A memo of one such answer, for the readers' name lookups.
  struct NamespaceMemo {
    std::string declaration;
    const void* vocabulary = nullptr;
    bool inVocabulary = false;
  };
  NamespaceMemo& namespaceMemo() const { return memo_; }

  // The values of a declaration, and where it ends (after its '>', within source(node)).
  // False when node is no declaration. Any processing instruction whose name starts with
  // "xml" in any case ("<?xml-stylesheet") is read as one: its version, encoding and
  // standalone values set the encoding and print as a declaration's.
  struct Declaration {
    std::string version, encoding, standalone;
    std::size_t end = 0;
  };
  bool readDeclaration(pugi::xml_node node, Declaration& declaration) const;

 private:
  // The first fault of a parsed document that pugixml accepts and this tool refuses (empty
  // if none, parse_faults.cc), and its deepest element nesting; lastXmlns: where the last
  // "xmlns" of the text begins (npos if it has none); leadBytes: whether a byte 0xEF follows
  // the first (else no name begins with a mark of startsWithMark).
  std::string check(int& deepest, bool references, std::size_t lastXmlns, bool leadBytes);
  // Keeps a copy of the markup of node (a declaration, processing instruction or DOCTYPE) as
  // written, for source() once parse() is done.
  void keepMarkup(pugi::xml_node node);
  // The fault of one node that this tool refuses, or empty; references: whether the text
  // holds an '&' (else no attribute value is looked at).
  std::string faultOf(pugi::xml_node node, bool references, std::string& scratch) const;
  // The deepest element nesting of the document, as far as it was parsed.
  int deepestNesting() const;
  // Calls visit(node, depth) for every node up to where the document ends, in document
  // order; depth counts the node and the elements around it.
  template <class Visit>
  void forEachNode(const Visit& visit) const;

  pugi::xml_document doc_;
  std::string text_;          // the text that doc_ was parsed from, in place
  std::string_view written_;  // the text as written, while parse() runs
  struct KeptMarkup {
    std::size_t begin;  // where text starts in the text
    std::string text;
  };
  std::vector<KeptMarkup> markup_;  // keepMarkup's, in document order
  pugi::xml_node end_;  // the first top-level text, where the document ends; null if none
  bool byteOrderMark_ = false;
  bool utf8_ = false;  // numeric character references become UTF-8 (else one byte each)
  bool declarationsOnRootOnly_ = false;         // no element but the root has an xmlns attribute
  std::ptrdiff_t rootBegin_ = 0, rootEnd_ = 0;  // where the root's elements lie in the text
  mutable NamespaceMemo memo_;
  // Gathers element (at depth) into gathered_ when it lies below the root and its name ends
  // with suffix; called for every element in document order.
  struct Gatherer {
    const XmlDocument& doc;
    std::string_view suffix;
    const void* root;
    bool inRoot = false;
    pugi::xml_node rootChild;
    void step(pugi::xml_node element, int depth);
  };
  std::string prepared_;             // prepareElementsEndingWith's suffix
  mutable std::string gatheredFor_;  // the suffix gathered_ holds the elements of
  mutable std::vector<GatheredElement> gathered_;
};

}  // namespace segscore
