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

// The page image's name that a title's "image" property gives: the text between the quote
// that follows the name and any white space and the next quote, as it stands (blanks and ';'
// inside the quotes kept: 'image  "my page;2.png"' gives "my page;2.png"). False when title
// has no image property or its value does not start with a quote that is closed.
bool titleImage(std::string_view title, std::string& name);

// The size of the box a "bbox" value gives ("0 0 1457 2083": 1457 x 2083): x1 - x0 and
// y1 - y0 of four whole numbers. False unless it is four whole numbers with x1 > x0, y1 > y0.
bool boxSize(std::string_view box, int& width, int& height);

}  // namespace segscore
