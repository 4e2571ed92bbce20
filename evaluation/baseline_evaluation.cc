/*
 * Turns a tolerance given as text into numbers, scores one page's result baselines against its
 * ground truth, and adds pages up into a dataset's figures. A page goes from evaluateBaselines,
 * which reads both files, to scoreBaselineFiles, which keeps the lines and warnings beside the
 * scores. totalsOf reduces that to counts and sums, and BaselineDataset::add accumulates them. The
 * dataset's mean and micro figures are worked out from the sums at each call, so they can be asked
 * for between pages.
 */
#include "evaluation/baseline_evaluation.h"

#include "regions/number_text.h"

#include <stdexcept>

namespace segscore {

std::optional<BaselineTolerance> parseBaselineTolerance(std::string_view text) {
  if (text == "auto") return BaselineTolerance();
  // The first ".." splits the text, so "1...3" leaves ".3" as its upper part, which parseDigits
  // refuses.
  const std::size_t dots = text.find("..");
  if (dots == std::string_view::npos) return std::nullopt;
  const std::optional<int> min = parseDigits(std::string(text.substr(0, dots)));
  const std::optional<int> max = parseDigits(std::string(text.substr(dots + 2)));
  if (!min || !max || *min > *max) return std::nullopt;
  return BaselineTolerance{true, *min, *max};
}

std::string baselineToleranceName(const BaselineTolerance& tolerance) {
  if (!tolerance.fixed) return "auto";
  return std::to_string(tolerance.min) + ".." + std::to_string(tolerance.max);
}

BaselineEvaluation scoreBaselineFiles(BaselineFile groundTruth, BaselineFile result,
                                      const BaselineSettings& settings,
                                      const std::string& groundTruthName) {
  BaselineEvaluation e;
  e.settings = settings;
  try {
    // scoreBaselines gets the lines without ids or a file name, so its exception is turned into a
    // message that has them.
    e.figures = scoreBaselines(groundTruth.lines, result.lines, settings.tolerance);
  } catch (const std::invalid_argument&) {
    // The one line without a tolerance of its own: the first too long to be resampled.
    for (std::size_t j = 0; j < groundTruth.lines.size(); ++j) {
      if (!resampleBaseline(groundTruth.lines[j]).empty()) continue;
      // ids runs parallel to lines, while the message counts from 1: lines[1] is "baseline 2".
      const std::string& id = groundTruth.ids[j];
      throw std::runtime_error(groundTruthName + ": baseline " + std::to_string(j + 1) +
                               (id.empty() ? "" : " (id \"" + id + "\")") +
                               ": spans more than 100000 pixels, and its neighbours' tolerance "
                               "is not defined (give --baseline-tolerance MIN..MAX)");
    }
    // Reached when every ground-truth line can be resampled: the exception had another cause and
    // goes on unchanged.
    throw;
  }
  // A line equal to the threshold reaches it. The comparison allows nothing for rounding: a
  // perfect line averaged to 0.9999999999999999 falls below a threshold of 1.
  if (settings.threshold > 0) {
    for (double p : e.figures.resultPrecision)
      ++(p >= settings.threshold ? e.resultReaching : e.resultFalling);
    for (double r : e.figures.groundTruthRecall)
      ++(r >= settings.threshold ? e.groundTruthReaching : e.groundTruthFalling);
  }
  // The warnings must be copied before the moves below, which give the files' contents away.
  e.warnings = groundTruth.warnings;
  e.warnings.insert(e.warnings.end(), result.warnings.begin(), result.warnings.end());
  e.groundTruth = std::move(groundTruth);
  e.result = std::move(result);
  return e;
}

BaselineEvaluation evaluateBaselines(const std::string& groundTruthPath,
                                     const std::string& resultPath,
                                     const BaselineSettings& settings) {
  BaselineFile groundTruth = readBaselineFile(groundTruthPath);
  BaselineFile result = readBaselineFile(resultPath);
  return scoreBaselineFiles(std::move(groundTruth), std::move(result), settings, groundTruthPath);
}

BaselinePageTotals totalsOf(const BaselineEvaluation& page) {
  BaselinePageTotals t;
  t.precision = page.figures.precision;
  t.recall = page.figures.recall;
  t.F1 = page.figures.F1;
  t.groundTruthLines = static_cast<int>(page.figures.groundTruthRecall.size());
  t.resultLines = static_cast<int>(page.figures.resultPrecision.size());
  for (double r : page.figures.groundTruthRecall) t.lineRecallSum += r;
  for (double p : page.figures.resultPrecision) t.linePrecisionSum += p;
  t.resultReaching = page.resultReaching;
  t.resultFalling = page.resultFalling;
  t.groundTruthReaching = page.groundTruthReaching;
  t.groundTruthFalling = page.groundTruthFalling;
  t.reachingCounted = page.settings.threshold > 0;
  return t;
}

void BaselineDataset::add(const BaselinePageTotals& page) {
  ++pages;
  sums.precision += page.precision;
  sums.recall += page.recall;
  sums.F1 += page.F1;
  sums.groundTruthLines += page.groundTruthLines;
  sums.resultLines += page.resultLines;
  sums.linePrecisionSum += page.linePrecisionSum;
  sums.lineRecallSum += page.lineRecallSum;
  sums.resultReaching += page.resultReaching;
  sums.resultFalling += page.resultFalling;
  sums.groundTruthReaching += page.groundTruthReaching;
  sums.groundTruthFalling += page.groundTruthFalling;
}

double BaselineDataset::meanPrecision() const { return pages == 0 ? 0 : sums.precision / pages; }
double BaselineDataset::meanRecall() const { return pages == 0 ? 0 : sums.recall / pages; }
double BaselineDataset::meanF1() const { return baselineF1(meanPrecision(), meanRecall()); }

// Weighs lines alike: one page with a single line at 1 and another with three lines at 0.5 give
// 2.5 / 4 = 0.625, where meanPrecision gives 0.75. The test for no pages comes first, because
// resultLines is 0 then too and would give 1.
double BaselineDataset::microPrecision() const {
  if (pages == 0) return 0;
  if (sums.resultLines == 0) return 1;
  return sums.linePrecisionSum / sums.resultLines;
}
double BaselineDataset::microRecall() const {
  if (pages == 0) return 0;
  if (sums.groundTruthLines == 0) return 1;
  return sums.lineRecallSum / sums.groundTruthLines;
}
double BaselineDataset::microF1() const { return baselineF1(microPrecision(), microRecall()); }

}  // namespace segscore
