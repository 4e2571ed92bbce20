// The parts of hOCR that live inside attribute values: the ocr_ class of an element and the
// properties of its "title" ("bbox 10 20 30 40; x_wconf 90").
#pragma once

#include <string>
#include <string_view>

namespace segscore {

// The hOCR class in a "class" attribute's text: its first word (words are separated by any
// white space) that starts with "ocr_" in any case, in lower case ("OCR_CArea" reads as
// "ocr_carea", as HTML class names are read without regard to case); empty when it has none.
// With prefix "ocrx_" (in lower case), the first word that starts with that: "ocrx_word".
std::string hocrClassIn(std::string_view classes, std::string_view prefix = "ocr_");

// The value of the property named name in a "title" text, whose properties are separated by
// ';' and whose name is followed by any white space: trimmed, each run of white space inside
// it made one blank ("bbox\t1  2 3 4" gives "1 2 3 4"). False when title has no such property.
bool titleProperty(std::string_view title, std::string_view name, std::string& value);

}  // namespace segscore
