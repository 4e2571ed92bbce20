#include "evaluation/figure_arithmetic.h"

namespace segscore {

std::int64_t sumCounts(const CountList& counts) {
  std::int64_t total = 0;
  for (int v : counts) total += v;
  return total;
}

std::int64_t countZeroPairs(const CountList& a, const CountList& b, const CountList& c,
                            const CountList& d) {
  std::int64_t zeros = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] == 0 && b[i] == 0) ++zeros;
  for (std::size_t i = 0; i < c.size(); ++i)
    if (c[i] == 0 && d[i] == 0) ++zeros;
  return zeros;
}

namespace {

// The ratios of one level. The order of the operands is part of the figure: floating-point
// addition is not associative, and the report's sixth decimal and the CSV's shortest
// round-trip text would show a reordering.
void setRatios(double tp, double fp, double tn, double fn, double& precision, double& recall,
               double& accuracy, double& f1) {
  precision = tp / (fp + tp);
  recall = tp / (fn + tp);
  accuracy = (tn + tp) / (((tn + tp) + fp) + fn);
  f1 = ((precision * 2.0) * recall) / (recall + precision);
}

}  // namespace

void setLevelRatios(SummaryFigures& f) {
  setRatios(f.TPPixel, f.FPPixel, f.TNPixel, f.FNPixel, f.precisionPixel, f.recallPixel,
            f.AccuracyPixel, f.F1Pixel);
  setRatios(f.TPBlock, f.FPBlock, f.TNBlock, f.FNBlock, f.precisionBlock, f.recallBlock,
            f.AccuracyBlock, f.F1Block);
}

}  // namespace segscore
