// The ground truth's page file in the PAGE vocabulary: the regions read from it, the region
// elements passed over, and the "points" text of an outline.
//
// Read are every "TextRegion" (label 1) and "ImageRegion" (label 0) that is a direct child
// of a "Page" child of the root, in document order, with its outline from the "points"
// attribute of its first child element. Nothing else in the file is read.
#pragma once

#include "regions/region_types.h"

#include <string>
#include <utility>
#include <vector>

// One region as the page file describes it.
struct GroundTruthRegion {
  Contour contour;
  int label = kTextLabel;
  std::string element;  // "TextRegion" or "ImageRegion"
  std::string id;       // its "id" attribute, empty when it has none
};

// All text and image regions of the file at path, in document order. Throws
// std::runtime_error naming path (and, for a region fault, the region: element, 1-based
// position among the regions read, id) for an unreadable or malformed file, a file without
// a root element, a region without a child element, a first child without "points", or an
// odd number of values. A number that does not convert throws std::invalid_argument or
// std::out_of_range with the same context and the text quoted. For example:
//   gt/page.xml: TextRegion 3 (id "r7"): "points": empty number at character 13 of
//   "10,20 30,40 "
std::vector<GroundTruthRegion> readGroundTruthRegions(const std::string& path);

// readGroundTruthRegions for the bytes text of a file named fileName (used in messages).
std::vector<GroundTruthRegion> parseGroundTruthRegions(const std::string& text,
                                                       const std::string& fileName);

// Region elements of a page file that readGroundTruthRegions passes over, with how often
// each occurs, in order of first appearance: other kinds ("GraphicRegion",
// "SeparatorRegion", "pc:TextRegion"), as their names stand, and text and image regions
// that are not direct children of a "Page", as "TextRegion inside TableRegion". An element
// counts as a region when its name ends in "Region". Throws as parseGroundTruthRegions for
// a file that cannot be parsed.
std::vector<std::pair<std::string, int>> parseUnreadRegionElements(const std::string& text,
                                                                   const std::string& fileName);
// parseUnreadRegionElements of the file at path.
std::vector<std::pair<std::string, int>> readUnreadRegionElements(const std::string& path);

// What one parse of a page file gives: its regions and the region elements passed over.
struct GroundTruthPage {
  std::vector<GroundTruthRegion> regions;
  std::vector<std::pair<std::string, int>> unread;
};
// parseGroundTruthRegions and parseUnreadRegionElements over one parse of text; throws as
// parseGroundTruthRegions.
GroundTruthPage parseGroundTruthPage(const std::string& text, const std::string& fileName);
// parseGroundTruthPage of the file at path.
GroundTruthPage readGroundTruthPage(const std::string& path);

// The outlines of readGroundTruthRegions(path).
ContourList readGroundTruthContours(std::string path);
// The labels of readGroundTruthRegions(path), parallel to readGroundTruthContours.
LabelList readGroundTruthLabels(std::string path);

// The numbers of one "points" text: runs of digits separated by any single other character.
// Throws std::invalid_argument for an empty run (a leading, trailing or doubled separator,
// a minus sign, an empty text) and std::out_of_range for a value above 2147483647; the
// message gives the 1-based position of the character where the number starts (or, when
// empty, would start) and quotes text: 'empty number at character 13 of "10,20 30,40 "',
// 'number out of range at character 3 of "1,9999999999"'.
std::vector<int> parsePointValues(std::string text);

// Points from consecutive pairs of values: (values[0], values[1]), (values[2], values[3]), ...
// REQUIRES: values.size() is even.
Contour valuesToContour(std::vector<int> values);
