#include "evaluation/baseline_evaluation.h"

#include "regions/number_text.h"

#include <stdexcept>

namespace segscore {

std::optional<BaselineTolerance> parseBaselineTolerance(std::string_view text) {
  if (text == "auto") return BaselineTolerance();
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
    e.figures = scoreBaselines(groundTruth.lines, result.lines, settings.tolerance);
  } catch (const std::invalid_argument&) {
    // The one line without a tolerance of its own: the first too long to be resampled.
    for (std::size_t j = 0; j < groundTruth.lines.size(); ++j) {
      if (!resampleBaseline(groundTruth.lines[j]).empty()) continue;
      const std::string& id = groundTruth.ids[j];
      throw std::runtime_error(groundTruthName + ": baseline " + std::to_string(j + 1) +
                               (id.empty() ? "" : " (id \"" + id + "\")") +
                               ": spans more than 100000 pixels, and its neighbours' tolerance "
                               "is not defined (give --baseline-tolerance MIN..MAX)");
    }
    throw;
  }
  if (settings.threshold > 0) {
    for (double p : e.figures.resultPrecision)
      ++(p >= settings.threshold ? e.resultReaching : e.resultFalling);
    for (double r : e.figures.groundTruthRecall)
      ++(r >= settings.threshold ? e.groundTruthReaching : e.groundTruthFalling);
  }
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

void BaselineDataset::add(const BaselineEvaluation& page) {
  ++pages;
  precisionSum += page.figures.precision;
  recallSum += page.figures.recall;
  groundTruthLines += static_cast<int>(page.figures.groundTruthRecall.size());
  resultLines += static_cast<int>(page.figures.resultPrecision.size());
  for (double r : page.figures.groundTruthRecall) lineRecallSum += r;
  for (double p : page.figures.resultPrecision) linePrecisionSum += p;
  resultReaching += page.resultReaching;
  resultFalling += page.resultFalling;
  groundTruthReaching += page.groundTruthReaching;
  groundTruthFalling += page.groundTruthFalling;
}

void BaselineDataset::add(const BaselineDataset& other) {
  pages += other.pages;
  precisionSum += other.precisionSum;
  recallSum += other.recallSum;
  groundTruthLines += other.groundTruthLines;
  resultLines += other.resultLines;
  lineRecallSum += other.lineRecallSum;
  linePrecisionSum += other.linePrecisionSum;
  resultReaching += other.resultReaching;
  resultFalling += other.resultFalling;
  groundTruthReaching += other.groundTruthReaching;
  groundTruthFalling += other.groundTruthFalling;
}

double BaselineDataset::meanPrecision() const { return pages == 0 ? 0 : precisionSum / pages; }
double BaselineDataset::meanRecall() const { return pages == 0 ? 0 : recallSum / pages; }
double BaselineDataset::meanF1() const { return baselineF1(meanPrecision(), meanRecall()); }

double BaselineDataset::microPrecision() const {
  if (pages == 0) return 0;
  if (resultLines == 0) return 1;
  return linePrecisionSum / resultLines;
}
double BaselineDataset::microRecall() const {
  if (pages == 0) return 0;
  if (groundTruthLines == 0) return 1;
  return lineRecallSum / groundTruthLines;
}
double BaselineDataset::microF1() const { return baselineF1(microPrecision(), microRecall()); }

}  // namespace segscore
