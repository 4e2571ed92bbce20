#include "measures/overlap_matrix.h"

#include "measures/region_box.h"

#include <algorithm>
#include <utility>

namespace segscore {

namespace {

// The ink pixels of every region, none pruned; a region with no points gets none.
RegionPixels inkOfEveryRegion(const ContourList& regions, const InkPage& page) {
  RegionPixels pixels(regions.size());
  for (std::size_t i = 0; i < regions.size(); ++i) {
    pixels[i] = boxInkPixels(paintRegionBox(regions[i], page.size), page.ink);
  }
  return pixels;
}

// Where each column of a region's pixels (in scan order) starts, and the box they span.
struct ColumnIndex {
  int left = 0, right = -1, top = 0, bottom = -1;  // right < left: no pixels
  std::vector<int> start;  // start[x - left]: first pixel in a column at or after x
};

ColumnIndex indexColumns(const PixelList& pixels) {
  ColumnIndex index;
  if (pixels.empty()) return index;
  index.left = pixels.front().x;
  index.right = pixels.back().x;
  index.top = index.bottom = pixels.front().y;
  index.start.resize(static_cast<std::size_t>(index.right - index.left) + 2);
  std::size_t column = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    while (index.left + static_cast<int>(column) <= pixels[i].x) {
      index.start[column++] = static_cast<int>(i);
    }
    index.top = std::min(index.top, pixels[i].y);
    index.bottom = std::max(index.bottom, pixels[i].y);
  }
  index.start[column] = static_cast<int>(pixels.size());
  return index;
}

bool boxesMeet(const ColumnIndex& a, const ColumnIndex& b) {
  if (a.start.empty() || b.start.empty()) return false;
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The number of pixels two regions share, column by column: in each shared column both
// runs are sorted by row, so each side skips to the other's first row by binary search and
// the two are merged until one runs out. The work is the shared columns and the rows where
// both regions have pixels, not the regions' whole size.
int countSharedPixels(const PixelList& a, const ColumnIndex& ia, const PixelList& b,
                      const ColumnIndex& ib) {
  const auto byRow = [](const cv::Point& p, int y) { return p.y < y; };
  int shared = 0;
  for (int x = std::max(ia.left, ib.left); x <= std::min(ia.right, ib.right); ++x) {
    const cv::Point* pa = a.data() + ia.start[x - ia.left];
    const cv::Point* endA = a.data() + ia.start[x - ia.left + 1];
    const cv::Point* pb = b.data() + ib.start[x - ib.left];
    const cv::Point* endB = b.data() + ib.start[x - ib.left + 1];
    if (pa == endA || pb == endB) continue;
    pb = std::lower_bound(pb, endB, pa->y, byRow);
    if (pb == endB) continue;
    pa = std::lower_bound(pa, endA, pb->y, byRow);
    while (pa != endA && pb != endB) {
      if (pa->y < pb->y) {
        ++pa;
      } else if (pb->y < pa->y) {
        ++pb;
      } else {
        ++shared;
        ++pa;
        ++pb;
      }
    }
  }
  return shared;
}

}  // namespace

OverlapMatrix buildOverlapMatrix(ContourList rows, ContourList columns, cv::Mat page) {
  return buildOverlapMatrix(std::move(rows), std::move(columns), makeInkPage(page));
}

OverlapMatrix buildOverlapMatrix(ContourList rows, ContourList columns, const InkPage& page) {
  return buildOverlapMatrix(inkOfEveryRegion(rows, page), inkOfEveryRegion(columns, page));
}

OverlapMatrix buildOverlapMatrix(const RegionPixels& rows, const RegionPixels& columns) {
  OverlapMatrix matrix(rows.size(), std::vector<int>(columns.size(), 0));
  std::vector<ColumnIndex> columnIndexes;
  columnIndexes.reserve(columns.size());
  for (const PixelList& region : columns) columnIndexes.push_back(indexColumns(region));
  for (std::size_t a = 0; a < rows.size(); ++a) {
    const ColumnIndex rowIndex = indexColumns(rows[a]);
    for (std::size_t b = 0; b < columns.size(); ++b) {
      // Regions whose pixels' boxes do not meet share nothing: decided without a look.
      if (!boxesMeet(rowIndex, columnIndexes[b])) continue;
      matrix[a][b] = countSharedPixels(rows[a], rowIndex, columns[b], columnIndexes[b]);
    }
  }
  return matrix;
}

OverlapMatrix transposeMatrix(const OverlapMatrix& matrix) {
  const std::size_t columnCount = matrix.empty() ? 0 : matrix.front().size();
  return transposeMatrix(matrix, columnCount);
}

OverlapMatrix transposeMatrix(const OverlapMatrix& matrix, std::size_t columnCount) {
  OverlapMatrix transposed(columnCount, std::vector<int>(matrix.size()));
  // Tile by tile: a large matrix's rows lie far apart, and going down a whole column of one
  // for each row of the other would fetch a new cache line for every entry.
  const std::size_t tile = 64;
  for (std::size_t a0 = 0; a0 < matrix.size(); a0 += tile) {
    const std::size_t a1 = std::min(matrix.size(), a0 + tile);
    for (std::size_t b0 = 0; b0 < columnCount; b0 += tile) {
      const std::size_t b1 = std::min(columnCount, b0 + tile);
      for (std::size_t a = a0; a < a1; ++a) {
        for (std::size_t b = b0; b < b1; ++b) transposed[b][a] = matrix[a][b];
      }
    }
  }
  return transposed;
}

CountList countOverlaps(const OverlapMatrix& matrix) {
  CountList counts;
  counts.reserve(matrix.size());
  for (const std::vector<int>& row : matrix) {
    counts.push_back(
        static_cast<int>(std::count_if(row.begin(), row.end(), [](int v) { return v > 0; })));
  }
  return counts;
}

CountList countExtraOverlaps(const CountList& counts) {
  CountList extra = counts;
  for (int& v : extra) {
    if (v > 0) v -= 1;
  }
  return extra;
}

RatioList coverageRatios(const CountList& counts, const OverlapMatrix& matrix) {
  RatioList ratios;
  ratios.reserve(counts.size());
  for (std::size_t i = 0; i < counts.size(); ++i) {
    double sum = 0.0;
    for (int v : matrix[i]) sum += static_cast<double>(v);
    ratios.push_back(sum / static_cast<double>(counts[i]));
  }
  return ratios;
}

}  // namespace segscore
