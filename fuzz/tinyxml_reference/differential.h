// The differential check of the readers: a text read by the pugixml readers and by the
// TinyXML reference readers (this folder), which must agree. Shared by the property
// test (regionfiles/differential_test.cc) and the fuzz target fuzz/differential_fuzz.cc.
#pragma once

#include "regionfiles/region_file.h"

#include <string>
#include <vector>

namespace segscore::tinyxml_reference {

// How the two reads of text (a file named fileName, read with options) differ: empty when
// both give the same regions (outline, label, element, id), the same unread counts, warnings,
// format, page count and image size, or both refuse. A text the reference reads and the
// pugixml parse refuses as malformed XML is no difference: TinyXML took some malformed markup
// (unquoted attribute values, attributes without blanks between them, a declaration inside
// an element, "<!" markup of no known kind) that pugixml refuses. Nor is any outcome for a
// text that is not valid UTF-8: TinyXML took a UTF-8 lead byte's continuation bytes whatever
// they were, even a closing quote.
std::string regionFileDifference(const std::string& text, const std::string& fileName,
                                 const ReadOptions& options);

// The same for the METS reader with the given groups: the same pages and files, or both
// refuse.
std::string metsDifference(const std::string& text, const std::string& fileName,
                           const std::vector<std::string>& groups);

// The same for the XML loading itself: the same print of the document, or both refuse.
std::string xmlDifference(const std::string& text);

// Whether text, up to its first NUL byte, is valid UTF-8.
bool isValidUtf8(const std::string& text);

}  // namespace segscore::tinyxml_reference
