// This reader over TinyXML, the frozen reference (README.md) that the differential tests
// (regionfiles/differential_test.cc, fuzz/differential_fuzz.cc) hold regionfiles/ and xml/
// to; never linked into the tool. Its contract:
//
// Reads the regions of an ALTO file (versions 2 to 4, with or without namespace), as OCR
// engines write their layout: every "TextBlock" is a kind of region, and so are
// "Illustration" and "GraphicalElement"; a "ComposedBlock" contributes the blocks inside it.
// A block's outline is its "Shape/Polygon/@POINTS" when it has one (x and y with or without
// a comma between them), else the rectangle of "HPOS", "VPOS", "WIDTH" and "HEIGHT" that
// covers exactly its pixels: x from round(HPOS) to round(HPOS + WIDTH) - 1, y likewise.
// Coordinates are in the file's "MeasurementUnit": pixel (also when it gives none), mm10 or
// inch1200, the last two converted with the page's resolution.
#pragma once

#include "regionfiles/class_rules.h"
#include "regionfiles/file_regions.h"

#include <tinyxml.h>

#include <functional>
#include <string>

namespace segscore::tinyxml_reference {

// Whether root is the root element of an ALTO file: named "alto", unprefixed or with a prefix
// bound to an ALTO namespace.
bool isAltoRoot(const TiXmlElement& root);

// The regions of the ALTO file whose root is root, in document order, with the classes of
// rules (kinds "TextBlock", "Illustration", "GraphicalElement"); blocks of a kind the rules
// leave out are counted in unread. dotsPerInch gives the page's resolution when the unit
// needs one (called at most once; it throws when none is known). A coordinate with a fraction
// is rounded to the nearest pixel and gives one warning. Throws std::runtime_error
// "<file>: <place>: <fault>" for an unknown unit, a block without outline attributes, or a
// polygon with an odd number of values, std::invalid_argument or std::out_of_range for a
// number that does not convert: 'page.xml: TextBlock 2 (ID "b1"): "HPOS": not a number:
// "1x"'. REQUIRES: isAltoRoot(root).
RegionFile readAltoRegions(const TiXmlElement& root, const std::string& fileName,
                           const ClassRules& rules, const std::function<double()>& dotsPerInch);

}  // namespace segscore::tinyxml_reference
