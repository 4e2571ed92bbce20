#include "evaluation/page_figures.h"

#include "evaluation/figure_arithmetic.h"

#include "comparison/overlap_counts.h"
#include "comparison/pixel_tallies.h"

namespace {

std::int64_t sum(const CountList& counts) {
  std::int64_t total = 0;
  for (int v : counts) total += v;
  return total;
}

double countEqual(const CountList& counts, int value) {
  std::int64_t n = 0;
  for (int v : counts)
    if (v == value) ++n;
  return static_cast<double>(n);
}

double mean(const RatioList& values) {
  double total = 0.0;
  for (double v : values) total += v;
  return total / static_cast<double>(values.size());
}

// The overlap matrix of one class with its per-region counts. The result regions' counts
// come from the transposition, which is told the column count so that a class with no
// ground-truth region still gives one (empty) row per result region.
ClassMeasures measureClass(const RegionPixels& gtPixels, const RegionPixels& resultPixels) {
  ClassMeasures m;
  m.inkCounts = countRegionPixels(gtPixels);
  m.overlaps = buildOverlapMatrix(gtPixels, resultPixels);
  m.gtOverlapCounts = countOverlaps(m.overlaps);
  m.coverage = coverageRatios(m.inkCounts, m.overlaps);
  m.resultOverlapCounts = countOverlaps(transposeMatrix(m.overlaps, resultPixels.size()));
  return m;
}

// Where the six figures of one class go in the report.
struct ClassFields {
  double SummaryFigures::*avgBPR;
  double SummaryFigures::*OSE;
  double SummaryFigures::*USE;
  double SummaryFigures::*MSE;
  double SummaryFigures::*CS;
  double SummaryFigures::*FA;
};
constexpr ClassFields kTextFields{&SummaryFigures::avgBPRText, &SummaryFigures::OSEText,
                                  &SummaryFigures::USEText,    &SummaryFigures::MSEText,
                                  &SummaryFigures::CSText,     &SummaryFigures::FAText};
constexpr ClassFields kNonTextFields{&SummaryFigures::avgBPRNonText, &SummaryFigures::OSENonText,
                                     &SummaryFigures::USENonText,    &SummaryFigures::MSENonText,
                                     &SummaryFigures::CSNonText,     &SummaryFigures::FANonText};

void setClassFigures(const ClassMeasures& m, const ClassFields& fields, SummaryFigures& f) {
  f.*fields.avgBPR = mean(m.coverage);
  f.*fields.OSE = static_cast<double>(sum(countExtraOverlaps(m.gtOverlapCounts)));
  f.*fields.USE = static_cast<double>(sum(countExtraOverlaps(m.resultOverlapCounts)));
  f.*fields.MSE = countEqual(m.gtOverlapCounts, 0);
  f.*fields.CS = countEqual(m.gtOverlapCounts, 1);
  f.*fields.FA = countEqual(m.resultOverlapCounts, 0);
}

}  // namespace

FigureDetails computeSummaryFigures(const ScoredSide& groundTruth, const ScoredSide& result,
                                    const cv::Mat& page) {
  FigureDetails d;
  SummaryFigures& f = d.figures;
  f.TPG = static_cast<double>(countAllPoints(groundTruth.textPixels));
  f.NTPG = static_cast<double>(countAllPoints(groundTruth.nonTextPixels));

  d.text = measureClass(groundTruth.textPixels, result.textPixels);
  d.nonText = measureClass(groundTruth.nonTextPixels, result.nonTextPixels);
  setClassFigures(d.text, kTextFields, f);
  setClassFigures(d.nonText, kNonTextFields, f);

  const PixelTallyList textTallies =
      tallyTextPixels(groundTruth.textPixels, result.textPixels, result.nonTextPixels, page);
  const PixelTallyList nonTextTallies =
      tallyNonTextPixels(groundTruth.nonTextPixels, result.textPixels, result.nonTextPixels, page);
  std::int64_t tp = 0, fn = 0, tn = 0, fp = 0;
  for (const auto& t : textTallies) tp += t.agreeing, fn += t.disagreeing;
  for (const auto& t : nonTextTallies) tn += t.agreeing, fp += t.disagreeing;
  f.TPPixel = static_cast<double>(tp);
  f.FPPixel = static_cast<double>(fp);
  f.TNPixel = static_cast<double>(tn);
  f.FNPixel = static_cast<double>(fn);

  const CountList textOnText = countOverlappingRegions(groundTruth.text, result.text, page);
  const CountList textOnNonText = countOverlappingRegions(groundTruth.nonText, result.text, page);
  const CountList nonTextOnText = countOverlappingRegions(groundTruth.text, result.nonText, page);
  const CountList nonTextOnNonText =
      countOverlappingRegions(groundTruth.nonText, result.nonText, page);
  f.TPBlock = static_cast<double>(sum(textOnText));
  f.FNBlock = static_cast<double>(sum(textOnNonText));
  f.FPBlock = static_cast<double>(sum(nonTextOnText));
  f.TNBlock = static_cast<double>(sum(nonTextOnNonText));
  f.FABlock = static_cast<double>(
      countZeroPairs(textOnText, textOnNonText, nonTextOnText, nonTextOnNonText));

  setLevelRatios(f);
  return d;
}
