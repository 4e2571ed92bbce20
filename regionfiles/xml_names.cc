#include "regionfiles/xml_names.h"

namespace segscore {

namespace {

bool startsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// uri without its "http://" or "https://", or empty when it has neither.
std::string withoutScheme(const std::string& uri) {
  if (startsWith(uri, "http://")) return uri.substr(7);
  if (startsWith(uri, "https://")) return uri.substr(8);
  return "";
}

// The uri that the attribute named declaration ("xmlns" or "xmlns:P") binds on the nearest
// ancestor-or-self of element that carries it; empty when none does.
std::string boundUri(const XmlElement& element, const std::string& declaration) {
  for (XmlElement scope = element; scope; scope = scope.parentElement())
    if (std::optional<std::string> uri = scope.attribute(declaration.c_str())) return *uri;
  return "";
}

}  // namespace

bool isPageNamespace(const std::string& uri) {
  const std::string rest = withoutScheme(uri);
  const std::string base = "schema.primaresearch.org/PAGE/gts/pagecontent/";
  return startsWith(rest, base) && rest.size() > base.size();
}

bool isAltoNamespace(const std::string& uri) {
  const std::string rest = withoutScheme(uri);
  return startsWith(rest, "www.loc.gov/standards/alto/") ||
         startsWith(rest, "schema.ccs-gmbh.com/ALTO");
}

std::string namespaceOf(const XmlElement& element) {
  const std::string name(element.name());
  const std::size_t colon = name.find(':');
  return boundUri(element, colon == std::string::npos ? "xmlns" : "xmlns:" + name.substr(0, colon));
}

std::string vocabularyName(const XmlElement& element, bool (*inVocabulary)(const std::string&)) {
  const std::string_view name = element.name();
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) return std::string(name);
  if (inVocabulary(boundUri(element, "xmlns:" + std::string(name.substr(0, colon)))))
    return std::string(name.substr(colon + 1));
  return std::string(name);
}

std::string pageName(const XmlElement& element) { return vocabularyName(element, isPageNamespace); }

}  // namespace segscore
