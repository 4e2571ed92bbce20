// This reader over TinyXML, the frozen reference (README.md) that the differential tests
// (regionfiles/differential_test.cc, fuzz/differential_fuzz.cc) hold regionfiles/ and xml/
// to; never linked into the tool. Its contract:
//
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
#include "regionfiles/file_regions.h"
#include "regions/region_types.h"

#include <tinyxml.h>

#include <string>

namespace segscore::tinyxml_reference {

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
RegionFile readPageRegions(const TiXmlElement& root, const std::string& fileName,
                           const ClassRules& rules);

// readPageRegions for the bytes text of a page file named fileName (used in messages); throws
// as it does, and naming fileName for text that is not well-formed or has no root element.
RegionFile parsePageFile(const std::string& text, const std::string& fileName,
                         const ClassRules& rules = defaultClassRules());

// The outlines of the text and image regions of the file at path that the default rules
// read, in document order. Throws as parsePageFile, and naming path when it cannot be read.
ContourList readGroundTruthContours(std::string path);
// Their labels (1 TextRegion, 0 ImageRegion), parallel to readGroundTruthContours.
LabelList readGroundTruthLabels(std::string path);

}  // namespace segscore::tinyxml_reference
