// This reader over TinyXML, the frozen reference (README.md) that the differential tests
// (regionfiles/differential_test.cc, fuzz/differential_fuzz.cc) hold regionfiles/ and xml/
// to; never linked into the tool. Its contract:
//
// Element names read through XML namespaces. TinyXML keeps a name as it stands in the file
// ("pc:TextRegion"); these resolve a prefix from the xmlns attributes in scope, so that a
// reader can take "pc:TextRegion" as "TextRegion" when the prefix is bound to its vocabulary.
#pragma once

#include <tinyxml.h>

#include <string>

namespace segscore::tinyxml_reference {

// Whether uri names a version of the PAGE vocabulary:
// "http://schema.primaresearch.org/PAGE/gts/pagecontent/<version>" (or https).
bool isPageNamespace(const std::string& uri);

// Whether uri names a version of ALTO: "http://www.loc.gov/standards/alto/..." (or https),
// or the older "http://schema.ccs-gmbh.com/ALTO".
bool isAltoNamespace(const std::string& uri);

// The namespace that element's name is in: the uri bound to its prefix (or, unprefixed, the
// default namespace) by the nearest ancestor-or-self that declares it; empty when none does.
std::string namespaceOf(const TiXmlElement& element);

// The name of element as a reader of one vocabulary sees it: an unprefixed name as it
// stands; "P:Name" as "Name" when the prefix P is bound to a namespace that inVocabulary
// accepts; otherwise the name as it stands ("x:TextRegion"). Walks the element's ancestors
// only when its name has a prefix.
std::string vocabularyName(const TiXmlElement& element, bool (*inVocabulary)(const std::string&));

// vocabularyName for the PAGE vocabulary.
std::string pageName(const TiXmlElement& element);

}  // namespace segscore::tinyxml_reference
