// Element names read through XML namespaces. A parsed element keeps its name as it stands in
// the file ("pc:TextRegion"); these resolve a prefix from the xmlns attributes in scope, so that a
// reader can take "pc:TextRegion" as "TextRegion" when the prefix is bound to its vocabulary.
#pragma once

#include "xml/xml_document.h"

#include <string>
#include <string_view>

namespace segscore {

// The namespace that element's name is in: the uri bound to its prefix (or, unprefixed, the
// default namespace) by the nearest ancestor-or-self that declares it; empty when none does.
std::string namespaceOf(const XmlElement& element);

// The name of element as a reader of one vocabulary sees it: an unprefixed name as it
// stands; "P:Name" as "Name" when the prefix P is bound to a namespace that inVocabulary
// accepts; otherwise the name as it stands ("x:TextRegion"), a view of the element's name.
// Walks the element's ancestors only when its name has a prefix.
std::string_view vocabularyName(const XmlElement& element, bool (*inVocabulary)(std::string_view));

}  // namespace segscore
