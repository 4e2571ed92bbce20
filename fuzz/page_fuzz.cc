// The PAGE reader: its regions and the region elements it passes over, read on their own and
// through the reader of both sides as a ground truth, which must agree.

#include "fuzz/fuzz_support.h"
#include "regionfiles/page_reader.h"
#include "regionfiles/region_file.h"

using namespace segscore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text = fuzzText(data, size);
  const std::string name = "gt/fuzz.xml";
  readOrRefuse(name, [&] {
    const RegionFile page = parsePageFile(text, name);
    const RegionFile both = parseRegionFile(text, name, ReadOptions{});
    if (both.format != Format::kPage) return;  // an ALTO or hOCR root: read as that
    fuzzCheck(both.regions.size() == page.regions.size(), "the two reads differ in region count");
    for (std::size_t i = 0; i < page.regions.size(); ++i)
      fuzzCheck(both.regions[i].contour == page.regions[i].contour &&
                    both.regions[i].label == page.regions[i].label &&
                    both.regions[i].element == page.regions[i].element &&
                    both.regions[i].id == page.regions[i].id,
                "the two reads differ in region " + std::to_string(i + 1));
    fuzzCheck(both.unread == page.unread,
              "the two reads differ in the region elements passed over");
  });
  return 0;
}
