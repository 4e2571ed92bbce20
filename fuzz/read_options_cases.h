// The read options the region-file fuzz targets try every input with: both sides, each with
// the default class rules and with every PAGE kind read, nested ones included.
#pragma once

#include "regionfiles/class_rules.h"
#include "regionfiles/region_file.h"

namespace segscore {

// Calls read(options) for each side and each of the two class rules, the resolution 300 dpi.
template <class Read>
void forEachReadOptions(Read read) {
  static const ClassRules everyKind = parseClassRules("page-all,nested");
  for (const RegionSide side : {RegionSide::kGroundTruth, RegionSide::kResult})
    for (const ClassRules* rules : {&everyKind, static_cast<const ClassRules*>(nullptr)}) {
      ReadOptions options;
      options.side = side;
      if (rules != nullptr) options.rules = *rules;
      options.dotsPerInch = [] { return 300.0; };
      read(options);
    }
}

}  // namespace segscore
