// The PAGE reader: the regions and the region elements passed over, read in one parse and
// each on its own, which must agree.

#include "fuzz/fuzz_support.h"
#include "regionfiles/page_reader.h"

using namespace segscore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text = fuzzText(data, size);
  const std::string name = "gt/fuzz.xml";
  readOrRefuse(name, [&] {
    const GroundTruthPage page = parseGroundTruthPage(text, name);
    const std::vector<GroundTruthRegion> regions = parseGroundTruthRegions(text, name);
    fuzzCheck(regions.size() == page.regions.size(), "the two reads differ in region count");
    for (std::size_t i = 0; i < regions.size(); ++i)
      fuzzCheck(regions[i].contour == page.regions[i].contour &&
                    regions[i].label == page.regions[i].label &&
                    regions[i].element == page.regions[i].element &&
                    regions[i].id == page.regions[i].id,
                "the two reads differ in region " + std::to_string(i + 1));
    fuzzCheck(parseUnreadRegionElements(text, name) == page.unread,
              "the two reads differ in the region elements passed over");
  });
  return 0;
}
