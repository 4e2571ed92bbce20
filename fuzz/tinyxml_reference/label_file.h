// This reader over TinyXML, the frozen reference (README.md) that the differential tests
// (regionfiles/differential_test.cc, fuzz/differential_fuzz.cc) hold regionfiles/ and xml/
// to; never linked into the tool. Its contract:
//
// The contour label file, the form in which both sides of an evaluation are read:
//
//   <Contours>
//       <contour>
//           <x0>3</x0>
//           <y0>4</y0>
//           ...
//           <label>1</label>
//       </contour>
//   </Contours>
//
// Readers take every child of the root as a region whatever its name, the child elements
// before its first "label" as x, y pairs whatever their names, and every "label" child as
// one label.
#pragma once

#include "regionfiles/label_file.h"
#include "regions/region_types.h"

#include <tinyxml.h>

#include <string>

namespace segscore::tinyxml_reference {

// Adds one "contour" element for the region to the file at path (creating it with a
// "Contours" root when it does not exist; an existing root of another name is used as it
// is) and saves the file, keeping everything it held before. Throws std::runtime_error
// naming path when an existing file cannot be read or is malformed, or the file cannot be
// saved; the file then keeps its earlier content.
void appendContourToLabelFile(Contour contour, int label, std::string path);

// The bytes of a new file holding the regions in order, as writeLabelFile saves them.
// REQUIRES: labels.size() == contours.size().
std::string labelFileText(const ContourList& contours, const LabelList& labels);

// Writes a new file at path holding the regions in order, byte for byte what appending them
// one by one to a missing file gives; with no regions the root "Contours" is empty.
// Takes time linear in the number of points. REQUIRES: labels.size() == contours.size().
// Throws std::runtime_error naming path when the file cannot be saved.
void writeLabelFile(const ContourList& contours, const LabelList& labels, const std::string& path);

// One outline per child element of the root, in document order. Throws std::runtime_error
// naming path for an unreadable or malformed file or one without a root element, and
// naming path, the region's 1-based position and the element (its 1-based position among
// the region's child elements and its name) for an element without text or an odd number
// of outline elements; a number that does not convert throws std::invalid_argument or
// std::out_of_range with the same context. For example:
//   result.xml: region 2: element 3 (x1): no text
//   result.xml: region 2: element 3 (x1): no number in "abc"
ContourList readLabelFileContours(std::string path);
// One label per "label" element, in document order; throws as readLabelFileContours for
// the file and for a "label" element (outline elements are not read).
LabelList readLabelFileLabels(std::string path);

// The readers for the bytes text of a file named fileName (used in messages).
ContourList parseLabelFileContours(const std::string& text, const std::string& fileName);
LabelList parseLabelFileLabels(const std::string& text, const std::string& fileName);

// Both readers over one parse of the file (regionfiles/label_file.h's LabelFileRegions).
LabelFileRegions parseLabelFile(const std::string& text, const std::string& fileName);
// parseLabelFile for a parsed file.
LabelFileRegions readLabelFileDocument(const TiXmlDocument& doc, const std::string& fileName);

}  // namespace segscore::tinyxml_reference
