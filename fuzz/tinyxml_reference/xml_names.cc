#include "tinyxml_reference/xml_names.h"

namespace segscore::tinyxml_reference {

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
std::string boundUri(const TiXmlElement& element, const std::string& declaration) {
  for (const TiXmlNode* node = &element; node; node = node->Parent()) {
    const TiXmlElement* scope = node->ToElement();
    if (!scope) break;
    if (const char* uri = scope->Attribute(declaration.c_str())) return uri;
  }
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

std::string namespaceOf(const TiXmlElement& element) {
  const std::string& name = element.ValueStr();
  const std::size_t colon = name.find(':');
  return boundUri(element, colon == std::string::npos ? "xmlns" : "xmlns:" + name.substr(0, colon));
}

std::string vocabularyName(const TiXmlElement& element, bool (*inVocabulary)(const std::string&)) {
  const std::string& name = element.ValueStr();
  const std::size_t colon = name.find(':');
  if (colon == std::string::npos) return name;
  if (inVocabulary(boundUri(element, "xmlns:" + name.substr(0, colon))))
    return name.substr(colon + 1);
  return name;
}

std::string pageName(const TiXmlElement& element) {
  return vocabularyName(element, isPageNamespace);
}

}  // namespace segscore::tinyxml_reference
