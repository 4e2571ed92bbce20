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

#include <string>

#include "regions/region_types.h"

// Adds one "contour" element for the region to the file at path (creating it with a
// "Contours" root when it does not exist) and saves the file. Throws std::runtime_error
// naming path when an existing file is malformed or the file cannot be saved.
void appendContourToLabelFile(Contour contour, int label, std::string path);

// Writes a new file at path holding the regions in order, byte for byte what appending them
// one by one to a missing file gives; with no regions the root "Contours" is empty.
// REQUIRES: labels.size() == contours.size(). Throws as appendContourToLabelFile.
void writeLabelFile(const ContourList& contours, const LabelList& labels, const std::string& path);

// One outline per child element of the root, in document order. Throws std::runtime_error
// naming path, the region's 1-based position and the element for an unreadable or
// malformed file, an element without text or an odd number of outline elements; a number
// that does not convert throws std::invalid_argument or std::out_of_range with the same
// context.
ContourList readLabelFileContours(std::string path);
// One label per "label" element, in document order; throws as readLabelFileContours.
LabelList readLabelFileLabels(std::string path);
