// The reader of both sides in every format: PAGE (prefixed, 2010 form), ALTO and hOCR, as
// recognised from the content, and the contour label file otherwise; with the default class
// rules and with every PAGE kind read, nested ones included.

#include "fuzz/fuzz_support.h"
#include "regionfiles/class_rules.h"
#include "regionfiles/region_file.h"

using namespace segscore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text = fuzzText(data, size);
  static const ClassRules everyKind = parseClassRules("page-all,nested");
  for (const RegionSide side : {RegionSide::kGroundTruth, RegionSide::kResult})
    for (const ClassRules* rules : {&everyKind, static_cast<const ClassRules*>(nullptr)}) {
      ReadOptions options;
      options.side = side;
      if (rules != nullptr) options.rules = *rules;
      options.dotsPerInch = [] { return 300.0; };
      const std::string name = side == RegionSide::kGroundTruth ? "gt/fuzz.xml" : "result.xml";
      readOrRefuse(name, [&] {
        const RegionFile file = parseRegionFile(text, name, options);
        for (const auto& region : file.regions)
          fuzzCheck(side == RegionSide::kResult || region.label == 0 || region.label == 1,
                    "a ground-truth region in neither class");
      });
    }
  return 0;
}
