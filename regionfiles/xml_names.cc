/*
 * Recognises a vocabulary by its namespace URI, scheme dropped and the start of the rest compared;
 * pageName passes the PAGE test to vocabularyName as callback.
 */
#include "regionfiles/xml_names.h"

namespace segscore {

namespace {

bool startsWith(std::string_view text, std::string_view start) {
  // compare clamps the count to text's length, so a text shorter than start is simply unequal.
  return text.compare(0, start.size(), start) == 0;
}

// uri without its "http://" or "https://", or empty when it has neither.
std::string_view withoutScheme(std::string_view uri) {
  if (startsWith(uri, "http://")) return uri.substr(7);
  if (startsWith(uri, "https://")) return uri.substr(8);
  return {};
}

}  // namespace

bool isPageNamespace(std::string_view uri) {
  const std::string_view rest = withoutScheme(uri);
  const std::string_view base = "schema.primaresearch.org/PAGE/gts/pagecontent/";
  // The size check refuses the base with no version after it.
  return startsWith(rest, base) && rest.size() > base.size();
}

bool isAltoNamespace(std::string_view uri) {
  const std::string_view rest = withoutScheme(uri);
  // The second prefix has no closing slash, so the bare older URI passes too.
  return startsWith(rest, "www.loc.gov/standards/alto/") ||
         startsWith(rest, "schema.ccs-gmbh.com/ALTO");
}

std::string_view pageName(const XmlElement& element) {
  return vocabularyName(element, isPageNamespace);
}

}  // namespace segscore
