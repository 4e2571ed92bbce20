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
// one label. An element's text is read with its white space condensed (runs become one blank,
// the ends are trimmed), as every XML text is (xml/xml_document.h).
#pragma once

#include "xml/xml_document.h"

#include "regionfiles/file_regions.h"
#include "regions/number_text.h"
#include "regions/region_types.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace segscore {

// Adds one "contour" element for the region to the file at path (creating it with a
// "Contours" root when it does not exist; an existing root of another name is used as it
// is) and saves the file, keeping everything it held before. Throws std::runtime_error
// naming path when an existing file cannot be read or is malformed, or the file cannot be
// saved; the file then keeps its earlier content. A region of several parts adds a contour per
// part, as writeLabelFile writes it.
void appendContourToLabelFile(Contour contour, int label, std::string path);

// The bytes of a new file holding the regions in order, as writeLabelFile saves them.
// REQUIRES: labels.size() == contours.size().
std::string labelFileText(const ContourList& contours, const LabelList& labels);

// Writes a new file at path holding the regions in order, byte for byte what appending them
// one by one to a missing file gives; with no regions the root "Contours" is empty. The file
// holds one outline a region: a region of several parts (Contour::parts) is written as a
// contour per part, in order, each with the region's label (partedRegionsWarning says so).
// Takes time linear in the number of points. REQUIRES: labels.size() == contours.size().
// Throws std::runtime_error naming path when the file cannot be saved.
void writeLabelFile(const ContourList& contours, const LabelList& labels, const std::string& path);

// writeLabelFile for the outlines and labels of regions.
void writeLabelFile(const std::vector<Region>& regions, const std::string& path);

// The warning for a converted file at path that holds the parts of regions of several parts
// as contours of their own, or empty when no region has several:
// '<path>: 2 ground-truth regions of several parts are written as a contour per part (7
// contours); the figures score each region whole'.
std::string partedRegionsWarning(const std::vector<Region>& regions, const std::string& path);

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

// Both readers over one parse of the file: an outline fault is reported before a label
// fault, as readLabelFileContours before readLabelFileLabels would. The two lists may
// differ in length; the caller decides what that means.
struct LabelFileRegions {
  ContourList contours;
  LabelList labels;
  std::string warning;  // trailingWarning's, or empty
};
LabelFileRegions parseLabelFile(const std::string& text, const std::string& fileName);
// parseLabelFile for a parsed file.
LabelFileRegions readLabelFileDocument(const XmlDocument& doc, const std::string& fileName);

// The first number of a file read with characters after it, and where, for its one warning.
struct FirstTrailing {
  std::string text, place;  // place: "<file>: region R: element E (name)"
  int value = 0;
};

// Whether text has characters after the number that parseInt reads (regions/number_text.h).
bool hasTextAfterNumber(std::string_view text);

// The number in a label file element's text, read with parseInt's rules: text after the
// number is left unread and, for the first such text of the file, noted in trailing with
// the place context() gives. Throws as parseInt does, its message prefixed with
// "<context()>: ".
template <class Context>
int readLabelNumber(std::string_view text, const Context& context, FirstTrailing& trailing) {
  int value = 0;
  try {
    value = parseInt(text);
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument(context() + ": " + e.what());
  } catch (const std::out_of_range& e) {
    throw std::out_of_range(context() + ": " + e.what());
  }
  if (trailing.text.empty() && hasTextAfterNumber(text)) {
    trailing.text = std::string(text);
    trailing.place = context();
    trailing.value = value;
  }
  return value;
}

// The warning of fileName whose numbers had text after them, or empty when none had:
// '<file>: numbers with characters after them are read up to those characters (the first,
// "12abc" in region 1: element 4 (y1), reads as 12)'.
std::string trailingWarning(const std::string& fileName, const FirstTrailing& trailing);

// Throws std::runtime_error '<path>: 3 regions but 2 "label" elements; every region needs
// exactly one' unless regions has one label per outline: otherwise labels would pair with the
// wrong regions.
void requireOneLabelPerRegion(const std::string& path, const LabelFileRegions& regions);

}  // namespace segscore
