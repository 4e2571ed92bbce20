// The read options the region-file fuzz targets try every input with: both sides, each with
// the default class rules and with every PAGE kind read, nested ones included.
#pragma once

#include "regionfiles/class_rules.h"
#include "regionfiles/region_file.h"

namespace segscore {

// Calls read(options) for each side and each of the two class rules, the resolution 300 dpi.
// asTheReference: both rules name hOCR's page areas text and its paragraphs out, as the
// TinyXML reference reads hOCR (it steps into paragraphs only in a file without areas, the
// tool out to areas only in a file without paragraphs; named, neither steps).
template <class Read>
void forEachReadOptions(Read read, bool asTheReference = false) {
  static const ClassRules everyKind = parseClassRules("page-all,nested");
  static const ClassRules everyKindAreas =
      parseClassRules("page-all,nested,ocr_carea=text,ocr_par=out");
  static const ClassRules areas = parseClassRules("ocr_carea=text,ocr_par=out");
  for (const RegionSide side : {RegionSide::kGroundTruth, RegionSide::kResult})
    for (const bool every : {true, false}) {
      ReadOptions options;
      options.side = side;
      if (asTheReference)
        options.rules = every ? everyKindAreas : areas;
      else if (every)
        options.rules = everyKind;
      options.dotsPerInch = [] { return 300.0; };
      read(options);
    }
}

}  // namespace segscore
