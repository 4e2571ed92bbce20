// Reads the regions of a page file in the PAGE vocabulary, of any schema version: with the
// default class rules every "TextRegion" (label 1) and "ImageRegion" (label 0) that is a
// direct child of a "Page" child of the root, in document order. Names are read through
// namespaces: "pc:TextRegion" is "TextRegion" when "pc" is bound to a PAGE namespace
// (xml_names.h). A region's outline is its first "Coords" child, else its first child
// element; its points come from the "points" attribute (coordinate_text.h: a decimal
// fraction is rounded, and the file gets a warning) or, as the 2010 schema writes them,
// from the "x" and "y" of its "Point" children. A region's score is the "conf" of its outline
// element, else its own (region_score.h: one that is no number is read as 1, with a warning).
// At the level of lines or words, the regions are every "TextLine" (or "Word") below a Page,
// text regions of that kind, with their outlines and scores read alike. At the level of
// regions the Page's "ReadingOrder" is read too (reading_order.h). Nothing else in the file
// is read.
#pragma once

#include "xml/xml_document.h"

#include "regionfiles/class_rules.h"
#include "regionfiles/coordinate_text.h"
#include "regionfiles/file_regions.h"
#include "regionfiles/region_level.h"
#include "regions/region_types.h"

#include <string>

namespace segscore {

// The end of the names of PAGE's region elements ("TextRegion", "pc:ImageRegion").
inline constexpr const char* kPageRegionSuffix = "Region";

// The regions of the parsed page file whose root is root, with the kinds and nesting that
// rules read: a region element (a name ending in "Region") directly under a "Page" child of
// the root, or with rules.nested anywhere below one, is read when its class is text or
// non-text; its kind is its element name and its subtype the "type" attribute, else the
// type of "structure {type:...}" in its "custom" attribute. Every other region element is
// counted in unread: by its name (or "name:subtype" when a subtype rule left it out), or as
// "TextRegion inside TableRegion" when only its place kept it from being read; an element
// whose prefix is bound to no PAGE namespace is passed over by its name as it stands
// ("x:TextRegion"). Throws std::runtime_error naming fileName (and, for a region fault, the
// region: element, 1-based position among the regions read, id) for a region without a child
// element, a first child without "points", or an odd number of values; a number that does not
// convert throws std::invalid_argument or std::out_of_range with the same context and the
// text quoted:
//   gt/page.xml: TextRegion 3 (id "r7"): "points": empty number at character 13 of
//   "10,20 30,40 "
// The regions are read from root's document's elementsEndingWith(kPageRegionSuffix): a
// document parsed after prepareElementsEndingWith(kPageRegionSuffix) has them at hand.
RegionFile readPageRegions(const XmlElement& root, const std::string& fileName,
                           const ClassRules& rules, RegionLevel level = RegionLevel::kRegions);

// readPageRegions for the bytes text of a page file named fileName (used in messages); throws
// as it does, and naming fileName for text that is not well-formed or has no root element.
RegionFile parsePageFile(const std::string& text, const std::string& fileName,
                         const ClassRules& rules = defaultClassRules(),
                         RegionLevel level = RegionLevel::kRegions);

// The outlines of the text and image regions of the file at path that the default rules
// read, in document order. Throws as parsePageFile, and naming path when it cannot be read.
ContourList readGroundTruthContours(std::string path);
// Their labels (1 TextRegion, 0 ImageRegion), parallel to readGroundTruthContours.
LabelList readGroundTruthLabels(std::string path);

}  // namespace segscore
