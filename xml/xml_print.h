// A parsed document printed in TinyXML's layout, as the converted files are saved.
#pragma once

#include "xml/xml_document.h"

#include <string>
#include <string_view>

namespace segscore {

// The bytes saved for doc, in TinyXML's print layout, which the converted files users hold
// are in: four blanks a level, an element with only text on one line, "<a />" for an empty
// one, a UTF-8 byte-order mark when the text began with one. Extra elements are added under
// the root as appendUnderRoot adds them (it gets the indent of the root's children). A
// declaration value holding a double quote is printed escaped, so that the text loads again.
std::string printXmlDocument(const XmlDocument& doc,
                             const std::string& appendUnderRoot = std::string());

// Appends text to out escaped as the saved files escape element text and attribute values:
// & < > " ' as entities, bytes below 32 as "&#xHH;".
void appendEscaped(std::string& out, std::string_view text);

}  // namespace segscore
