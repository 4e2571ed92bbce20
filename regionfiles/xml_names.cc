#include "regionfiles/xml_names.h"

namespace segscore {

namespace {

bool startsWith(std::string_view text, std::string_view start) {
  return text.compare(0, start.size(), start) == 0;
}

// uri without its "http://" or "https://", or empty when it has neither.
std::string_view withoutScheme(std::string_view uri) {
  if (startsWith(uri, "http://")) return uri.substr(7);
  if (startsWith(uri, "https://")) return uri.substr(8);
  return {};
}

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

bool isPageNamespace(std::string_view uri) {
  const std::string_view rest = withoutScheme(uri);
  const std::string_view base = "schema.primaresearch.org/PAGE/gts/pagecontent/";
  return startsWith(rest, base) && rest.size() > base.size();
}

bool isAltoNamespace(std::string_view uri) {
  const std::string_view rest = withoutScheme(uri);
  return startsWith(rest, "www.loc.gov/standards/alto/") ||
         startsWith(rest, "schema.ccs-gmbh.com/ALTO");
}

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

std::string_view pageName(const XmlElement& element) {
  return vocabularyName(element, isPageNamespace);
}

}  // namespace segscore
