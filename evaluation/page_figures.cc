#include "evaluation/page_figures.h"

#include "comparison/overlap_counts.h"
#include "comparison/pixel_tallies.h"

std::int64_t countAllPoints(RegionPixels lists) {
  std::int64_t total = 0;
  for (const auto& list : lists) total += static_cast<std::int64_t>(list.size());
  return total;
}

std::int64_t countZeroPairs(CountList a, CountList b, CountList c, CountList d) {
  std::int64_t zeros = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] == 0 && b[i] == 0) ++zeros;
  for (std::size_t i = 0; i < c.size(); ++i)
    if (c[i] == 0 && d[i] == 0) ++zeros;
  return zeros;
}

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

struct Ratios {
  double precision, recall, accuracy, f1;
};

// The ratios of one level, with the operands in the order the figures are defined in;
// a zero denominator gives NaN, which the report writes as it is.
Ratios ratios(double tp, double fp, double tn, double fn) {
  Ratios r;
  r.precision = tp / (fp + tp);
  r.recall = tp / (fn + tp);
  r.accuracy = (tn + tp) / (((tn + tp) + fp) + fn);
  r.f1 = ((r.precision * 2.0) * r.recall) / (r.recall + r.precision);
  return r;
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

  const Ratios pixel = ratios(f.TPPixel, f.FPPixel, f.TNPixel, f.FNPixel);
  f.precisionPixel = pixel.precision;
  f.recallPixel = pixel.recall;
  f.AccuracyPixel = pixel.accuracy;
  f.F1Pixel = pixel.f1;
  const Ratios block = ratios(f.TPBlock, f.FPBlock, f.TNBlock, f.FNBlock);
  f.precisionBlock = block.precision;
  f.recallBlock = block.recall;
  f.AccuracyBlock = block.accuracy;
  f.F1Block = block.f1;
  return d;
}
