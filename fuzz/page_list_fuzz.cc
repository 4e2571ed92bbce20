// The list file of a dataset, and the shards of the pages it gives.

#include "dataset/page_list.h"
#include "fuzz/fuzz_support.h"

using namespace segscore;

// Both checks run inside the callback, so a list the parser refuses with a message naming the file
// ends the input quietly.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text = fuzzText(data, size);
  const std::string name = "data/fuzz.tsv";
  readOrRefuse(name, [&] {
    const std::vector<PageEntry> pages = parsePageList(text, name);
    std::size_t inShards = 0;
    // Shards count from 1, hence k from 1 to 3.
    for (int k = 1; k <= 3; ++k) inShards += selectShard(pages, Shard{k, 3}).size();
    fuzzCheck(inShards == pages.size(), "three shards do not hold every page once");
    // Positions count from 1 and i from 0, so the first entry must carry position 1.
    for (std::size_t i = 0; i < pages.size(); ++i)
      fuzzCheck(pages[i].position == static_cast<int>(i) + 1 && !pages[i].image.empty() &&
                    !pages[i].groundTruth.empty() && !pages[i].result.empty(),
                "page " + std::to_string(i + 1) + " is not numbered in order or has no name");
  });
  return 0;
}
