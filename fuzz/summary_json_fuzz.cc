// summary.json read back: the summary it gives written again must read back to the same
// text, and merging it (alone, and with itself) must refuse or succeed cleanly.

#include "dataset/summary_csv.h"
#include "dataset/summary_json.h"
#include "dataset/summary_merge.h"
#include "fuzz/fuzz_support.h"

#include <stdexcept>

using namespace segscore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text = fuzzText(data, size);
  const std::string name = "run/summary.json";
  readOrRefuse(name, [&] {
    const DatasetSummary summary = parseSummaryJson(text, name);
    const std::string written = summaryJson(summary);
    std::string again;
    try {
      again = summaryJson(parseSummaryJson(written, name));
    } catch (const std::exception& e) {
      fuzzFinding(std::string("a written summary does not read back: ") + e.what());
    }
    fuzzCheck(again == written, "a written summary reads back to another summary");
    summaryCsv(summary);
    try {
      mergeSummaries({summary}, {name});
      mergeSummaries({summary, summary}, {name, name});
    } catch (const std::runtime_error&) {
      // A merge names the summary or the page it misses; either is a clean refusal.
    }
  });
  return 0;
}
