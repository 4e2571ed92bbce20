// How the ink of two region lists is shared: entry [a][b] of the overlap matrix is the
// number of ink pixels inside both region a of the first list and region b of the second,
// each painted alone. The per-region counts and coverage ratios derive from it.
// These pixel-list forms (8 bytes an ink pixel a region) are the plain reference the band
// sweep of comparison/page_comparison.h is held against, and the benchmarks' baseline; the
// tool itself measures through the sweep.
#pragma once

#include "measures/region_pixels.h"
#include "regions/region_types.h"

#include <opencv2/core.hpp>

namespace segscore {

// One row per region of the first list, one entry per region of the second.
using OverlapMatrix = std::vector<std::vector<int>>;
using RatioList = std::vector<double>;

// The overlap matrix of two contour lists on page (rows = first list). Regions are not
// pruned; a region with no points shares no ink. REQUIRES: page as binarizePage.
OverlapMatrix buildOverlapMatrix(ContourList rows, ContourList columns, cv::Mat page);
// The same on a page binarized once.
OverlapMatrix buildOverlapMatrix(ContourList rows, ContourList columns, const InkPage& page);
// The same from the ink pixels of both lists: entry [a][b] is the size of the
// intersection of rows[a] and columns[b]. Pairs whose pixels' boxes do not meet cost
// nothing beyond that test; the others cost their shared columns and rows.
// REQUIRES: every entry in scan order with no pixel twice, as collectRegionPixels gives.
OverlapMatrix buildOverlapMatrix(const RegionPixels& rows, const RegionPixels& columns);

// Rows and columns exchanged; the column count is that of the first row (none: no rows).
OverlapMatrix transposeMatrix(const OverlapMatrix& matrix);
// Rows and columns exchanged, for a matrix of columnCount columns: a matrix with no rows
// gives columnCount empty rows. REQUIRES: every row holds columnCount entries.
OverlapMatrix transposeMatrix(const OverlapMatrix& matrix, std::size_t columnCount);

// Per row, the number of entries greater than 0.
CountList countOverlaps(const OverlapMatrix& matrix);
// Every positive count less one; other values unchanged.
CountList countExtraOverlaps(const CountList& counts);
// Per position i of counts, the sum of row i (in double, in entry order) divided by
// counts[i]. REQUIRES: matrix has at least counts.size() rows.
RatioList coverageRatios(const CountList& counts, const OverlapMatrix& matrix);

}  // namespace segscore
