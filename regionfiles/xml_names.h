// The namespaces of the PAGE and ALTO vocabularies, and element names read through PAGE's.
#pragma once

#include "xml/namespaces.h"

#include <string>
#include <string_view>

namespace segscore {

// Whether uri names a version of the PAGE vocabulary:
// "http://schema.primaresearch.org/PAGE/gts/pagecontent/<version>" (or https).
bool isPageNamespace(std::string_view uri);

// Whether uri names a version of ALTO: "http://www.loc.gov/standards/alto/..." (or https),
// or the older "http://schema.ccs-gmbh.com/ALTO".
bool isAltoNamespace(std::string_view uri);

// vocabularyName for the PAGE vocabulary.
std::string_view pageName(const XmlElement& element);

}  // namespace segscore
