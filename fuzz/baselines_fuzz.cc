// The baselines of PAGE, ALTO and hOCR (regionfiles/baseline_file.h) and their figures: a
// file read refuses or names itself in every message, and its baselines scored against
// themselves give precision and recall 1 at each line's own tolerance and at fixed ones
// (every point lies on its own line, and the greedy pairing takes each line's own first),
// unless a line is too long to be resampled.

#include "evaluation/baseline_evaluation.h"
#include "fuzz/fuzz_support.h"

using namespace segscore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text = fuzzText(data, size);
  readOrRefuse("gt.xml", [&] {
    const BaselineFile file = parseBaselineFile(text, "gt.xml");
    fuzzCheck(file.lines.size() == file.ids.size(), "lines and ids of different counts");
    bool resampled = true;
    for (const Polygon& line : file.lines) {
      fuzzCheck(line.size() >= 2, "a baseline of fewer than two points was kept");
      resampled = resampled && !resampleBaseline(line).empty();
    }
    if (!resampled) return;
    for (const BaselineTolerance& tolerance : {BaselineTolerance(), BaselineTolerance{true, 0, 2}}) {
      const BaselineEvaluation self = scoreBaselineFiles(file, file, {tolerance, 1.0}, "gt.xml");
      fuzzCheck(self.figures.precision == 1 && self.figures.recall == 1,
                "a page scored against itself is not perfect");
    }
  });
  return 0;
}
