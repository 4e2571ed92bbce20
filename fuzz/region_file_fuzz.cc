// The reader of both sides in every format: PAGE (prefixed, 2010 form), ALTO and hOCR, as
// recognised from the content, and the contour label file otherwise; with the default class
// rules and with every PAGE kind read, nested ones included.

#include "fuzz/fuzz_support.h"
#include "fuzz/read_options_cases.h"

using namespace segscore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text = fuzzText(data, size);
  forEachReadOptions([&](const ReadOptions& options) {
    const bool groundTruth = options.side == RegionSide::kGroundTruth;
    const std::string name = groundTruth ? "gt/fuzz.xml" : "result.xml";
    readOrRefuse(name, [&] {
      const RegionFile file = parseRegionFile(text, name, options);
      for (const auto& region : file.regions)
        fuzzCheck(!groundTruth || region.label == 0 || region.label == 1,
                  "a ground-truth region in neither class");
    });
  });
  return 0;
}
