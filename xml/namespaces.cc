#include "xml/namespaces.h"

namespace segscore {

namespace {

// The attribute named declaration ("xmlns" or "xmlns:P") on the nearest ancestor-or-self of
// element that carries it; null when none does.
pugi::xml_attribute binding(const XmlElement& element, const char* declaration) {
  return element.document().namespaceBinding(element.node(), declaration);
}

// Whether the uri bound to prefix at element passes inVocabulary (an unbound one is the
// empty uri). The answer for the root's bindings is kept, so that the elements of a
// prefixed file need no declaration's name built nor looked up each.
bool boundIn(const XmlElement& element, std::string_view prefix,
             bool (*inVocabulary)(std::string_view)) {
  const XmlDocument& doc = element.document();
  const bool atRoot = doc.bindsAtRoot(element.node());
  XmlDocument::NamespaceMemo& memo = doc.namespaceMemo();
  const void* vocabulary = reinterpret_cast<const void*>(inVocabulary);
  const std::string_view kXmlns = "xmlns:";
  if (atRoot && memo.vocabulary == vocabulary &&
      memo.declaration.size() == kXmlns.size() + prefix.size() &&
      std::string_view(memo.declaration).substr(kXmlns.size()) == prefix)
    return memo.inVocabulary;
  const std::string declaration = std::string(kXmlns) + std::string(prefix);
  const pugi::xml_attribute uri = binding(element, declaration.c_str());
  const std::string_view raw = uri.value();
  const bool in =
      raw.find('&') == std::string_view::npos ? inVocabulary(raw) : inVocabulary(doc.decode(raw));
  if (atRoot) memo = {declaration, vocabulary, in};
  return in;
}

}  // namespace

std::string namespaceOf(const XmlElement& element) {
  const std::string_view name = element.name();
  const std::size_t colon = name.find(':');
  const std::string declaration =
      colon == std::string_view::npos ? "xmlns" : "xmlns:" + std::string(name.substr(0, colon));
  return element.document().decode(binding(element, declaration.c_str()).value());
}

std::string_view vocabularyName(const XmlElement& element, bool (*inVocabulary)(std::string_view)) {
  // The length and the first ':' in one pass: a reader asks this of nearly every element.
  const char* raw = element.node().name();
  std::size_t length = 0, colon = std::string_view::npos;
  for (; raw[length] != '\0'; ++length)
    if (raw[length] == ':' && colon == std::string_view::npos) colon = length;
  const std::string_view name(raw, length);
  if (colon == std::string_view::npos) return name;
  if (boundIn(element, name.substr(0, colon), inVocabulary)) return name.substr(colon + 1);
  return name;
}

// Where only the root declares namespaces, an element inside it takes its bindings from the
// root: answered without a walk up its ancestors.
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

}  // namespace segscore
