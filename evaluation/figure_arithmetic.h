// The arithmetic every figure shares: sums and counts over the measures' lists, and the
// ratios of a level from its confusion counts. A page's figures and a dataset's micro row
// both take their ratios from setLevelRatios, so the two stay equal to the bit.
#pragma once

#include "measures/region_pixels.h"
#include "regions/summary_figures.h"

#include <cstdint>

namespace segscore {

// The sum of the counts, in 64 bits.
std::int64_t sumCounts(const CountList& counts);

// The positions i < a.size() with a[i] == 0 and b[i] == 0, plus the positions i < c.size()
// with c[i] == 0 and d[i] == 0. REQUIRES: b as long as a at least, d as long as c.
std::int64_t countZeroPairs(const CountList& a, const CountList& b, const CountList& c,
                            const CountList& d);

// Sets precision, recall, accuracy and F1 of the pixel and the block level from the
// level's TP, FP, TN and FN in figures, with the operands in the order the figures are
// defined in; a zero denominator gives NaN.
void setLevelRatios(SummaryFigures& figures);

}  // namespace segscore
