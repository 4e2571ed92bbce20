// Reads the regions of a page file in the PAGE vocabulary, of any schema version: with the
// default class rules every "TextRegion" (label 1) and "ImageRegion" (label 0) that is a
// direct child of a "Page" child of the root, in document order. Names are read through
// namespaces: "pc:TextRegion" is "TextRegion" when "pc" is bound to a PAGE namespace
// (xml_names.h). A region's outline is its first "Coords" child, else its first child
// element; its points come from the "points" attribute (coordinate_text.h: a decimal
// fraction is rounded, and the file gets a warning) or, as the 2010 schema writes them,
// from the "x" and "y" of its "Point" children. Nothing else in the file is read.
#pragma once

#include "regionfiles/class_rules.h"
#include "regionfiles/coordinate_text.h"
#include "regions/region_types.h"

#include <tinyxml.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace segscore {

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
// "SeparatorRegion", "x:TextRegion" when "x" is bound to no PAGE namespace), by their names
// read through namespaces, and text and image regions that are not direct children of a
// "Page", as "TextRegion inside TableRegion". An element counts as a region when its name
// ends in "Region". Throws as parseGroundTruthRegions (the regions are read too).
std::vector<std::pair<std::string, int>> parseUnreadRegionElements(const std::string& text,
                                                                   const std::string& fileName);
// parseUnreadRegionElements of the file at path.
std::vector<std::pair<std::string, int>> readUnreadRegionElements(const std::string& path);

// The outlines and the labels of regions, in order.
ContourList contoursOf(const std::vector<GroundTruthRegion>& regions);
LabelList labelsOf(const std::vector<GroundTruthRegion>& regions);

// Where a region sits, for messages: 'TextRegion 3 (id "r7")', its element, its 1-based
// position among the regions read and, when it has one, its identifier under idAttribute's name.
std::string describeRegion(const GroundTruthRegion& region, int position,
                           const char* idAttribute = "id");

// Counts one more region element passed over as what ("GraphicRegion"), keeping the order
// of first appearance.
void countUnread(std::vector<std::pair<std::string, int>>& unread, const std::string& what);

// What one parse of a page file gives: its regions and the region elements passed over.
struct GroundTruthPage {
  std::vector<GroundTruthRegion> regions;
  std::vector<std::pair<std::string, int>> unread;
  std::vector<std::string> warnings;  // "<file>: ...", one line each
  int pages = 0;                      // "Page" children of the root
  // The first Page's "imageWidth" and "imageHeight", when both are whole numbers.
  std::optional<cv::Size> imageSize;
};
// parseGroundTruthRegions and parseUnreadRegionElements over one parse of text; throws as
// parseGroundTruthRegions.
GroundTruthPage parseGroundTruthPage(const std::string& text, const std::string& fileName);

// The regions of the parsed page file whose root is root, with the kinds and nesting that
// rules read: a region element (a name ending in "Region") directly under a "Page" child of
// the root, or with rules.nested anywhere below one, is read when its class is text or
// non-text; its kind is its element name and its subtype the "type" attribute, else the
// type of "structure {type:...}" in its "custom" attribute. Every other region element is
// counted in unread: by its name (or "name:subtype" when a subtype rule left it out), or as
// "TextRegion inside TableRegion" when only its place kept it from being read. Throws as
// parseGroundTruthRegions.
GroundTruthPage readPageRegions(const TiXmlElement& root, const std::string& fileName,
                                const ClassRules& rules);
// parseGroundTruthPage of the file at path.
GroundTruthPage readGroundTruthPage(const std::string& path);

// The outlines of readGroundTruthRegions(path).
ContourList readGroundTruthContours(std::string path);
// The labels of readGroundTruthRegions(path), parallel to readGroundTruthContours.
LabelList readGroundTruthLabels(std::string path);

}  // namespace segscore
