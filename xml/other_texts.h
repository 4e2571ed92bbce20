// Texts that are no XML, told by their first bytes, so that a message says what a file is
// instead of where its markup breaks.
#pragma once

#include <string>

namespace segscore {

// What a text that is no XML is ("a PNG image", "JSON", "UTF-16 text; only UTF-8 is read
// (save the file as UTF-8)"); empty when it may be XML.
std::string recogniseOtherText(const std::string& text);

}  // namespace segscore
