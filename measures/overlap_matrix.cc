#include "measures/overlap_matrix.h"

#include "measures/region_box.h"

#include <climits>

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

// The ink pixels of every region, none pruned; a region with no points gets none.
RegionPixels inkOfEveryRegion(const ContourList& regions, const InkPage& page) {
  RegionPixels pixels(regions.size());
  for (std::size_t i = 0; i < regions.size(); ++i) {
    pixels[i] = boxInkPixels(paintRegionBox(regions, static_cast<int>(i), page.size), page.ink);
  }
  return pixels;
}

// Walks the page column by column over the regions of one list whose pixels (in scan
// order) reach that column: each region holds a cursor that only moves forward, and a
// region joins the walk at its first column and leaves after its last.
class ColumnWalk {
 public:
  explicit ColumnWalk(const RegionPixels& regions) : regions_(regions), cursor_(regions.size()) {
    for (std::size_t r = 0; r < regions.size(); ++r) {
      if (!regions[r].empty()) waiting_.push_back(static_cast<int>(r));
    }
    std::sort(waiting_.begin(), waiting_.end(), [&](int a, int b) {
      return regions[a].front().x > regions[b].front().x;  // the next to join is at the back
    });
  }

  // Calls visit(region, first, last) for every region with pixels in column x, with the
  // range of its pixels there. REQUIRES: x grows from call to call.
  template <typename Visit>
  void visitColumn(int x, Visit visit) {
    while (!waiting_.empty() && regions_[waiting_.back()].front().x <= x) {
      active_.push_back(waiting_.back());
      waiting_.pop_back();
    }
    std::size_t kept = 0;
    for (int r : active_) {
      const PixelList& pixels = regions_[r];
      std::size_t& at = cursor_[r];
      while (at < pixels.size() && pixels[at].x < x) ++at;
      const std::size_t first = at;
      while (at < pixels.size() && pixels[at].x == x) ++at;
      if (at > first) visit(r, first, at);
      if (at < pixels.size()) active_[kept++] = r;
    }
    active_.resize(kept);
  }

 private:
  const RegionPixels& regions_;
  std::vector<std::size_t> cursor_;
  std::vector<int> waiting_;
  std::vector<int> active_;
};

}  // namespace

OverlapMatrix buildOverlapMatrix(ContourList rows, ContourList columns, cv::Mat page) {
  return buildOverlapMatrix(std::move(rows), std::move(columns), makeInkPage(page));
}

OverlapMatrix buildOverlapMatrix(ContourList rows, ContourList columns, const InkPage& page) {
  return buildOverlapMatrix(inkOfEveryRegion(rows, page), inkOfEveryRegion(columns, page));
}

OverlapMatrix buildOverlapMatrix(const RegionPixels& rows, const RegionPixels& columns) {
  OverlapMatrix matrix(rows.size(), std::vector<int>(columns.size(), 0));
  // Column by column, the pixels of the column regions there are hung by row into chains
  // (a pixel can lie in several column regions); each pixel of a row region there then
  // reads its chain. Pairs that share no column never meet, and the work is the pixels of
  // both lists plus the shared pixels, whatever the number of pairs.
  int minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN;
  for (const PixelList& region : columns) {
    for (const cv::Point& p : region) {
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
  }
  if (rows.empty() || minX > maxX) return matrix;

  struct Link {
    int region;
    int next;  // index of the next link at the same row, or -1
  };
  std::vector<int> chainAtRow(static_cast<std::size_t>(static_cast<long long>(maxY) - minY + 1),
                              -1);
  std::vector<Link> links;
  std::vector<int> linkedRows;
  ColumnWalk columnWalk(columns), rowWalk(rows);
  for (int x = minX; x <= maxX; ++x) {
    links.clear();
    linkedRows.clear();
    columnWalk.visitColumn(x, [&](int b, std::size_t first, std::size_t last) {
      for (std::size_t k = first; k < last; ++k) {
        int& chain = chainAtRow[columns[b][k].y - minY];
        if (chain < 0) linkedRows.push_back(columns[b][k].y - minY);
        links.push_back({b, chain});
        chain = static_cast<int>(links.size()) - 1;
      }
    });
    if (links.empty()) continue;
    rowWalk.visitColumn(x, [&](int a, std::size_t first, std::size_t last) {
      std::vector<int>& row = matrix[a];
      for (std::size_t k = first; k < last; ++k) {
        const int y = rows[a][k].y;
        if (y < minY || y > maxY) continue;
        for (int l = chainAtRow[y - minY]; l >= 0; l = links[l].next) ++row[links[l].region];
      }
    });
    for (int y : linkedRows) chainAtRow[y] = -1;
  }
  return matrix;
}

OverlapMatrix transposeMatrix(OverlapMatrix matrix) {
  const std::size_t columnCount = matrix.empty() ? 0 : matrix.front().size();
  return transposeMatrix(std::move(matrix), columnCount);
}

OverlapMatrix transposeMatrix(OverlapMatrix matrix, std::size_t columnCount) {
  OverlapMatrix transposed(columnCount, std::vector<int>(matrix.size()));
  for (std::size_t a = 0; a < matrix.size(); ++a) {
    for (std::size_t b = 0; b < columnCount; ++b) transposed[b][a] = matrix[a][b];
  }
  return transposed;
}

CountList countOverlaps(OverlapMatrix matrix) {
  CountList counts;
  counts.reserve(matrix.size());
  for (const std::vector<int>& row : matrix) {
    counts.push_back(
        static_cast<int>(std::count_if(row.begin(), row.end(), [](int v) { return v > 0; })));
  }
  return counts;
}

CountList countExtraOverlaps(CountList counts) {
  for (int& v : counts) {
    if (v > 0) v -= 1;
  }
  return counts;
}

RatioList coverageRatios(CountList counts, OverlapMatrix matrix) {
  RatioList ratios;
  ratios.reserve(counts.size());
  for (std::size_t i = 0; i < counts.size(); ++i) {
    double sum = 0.0;
    for (int v : matrix[i]) sum += static_cast<double>(v);
    ratios.push_back(sum / static_cast<double>(counts[i]));
  }
  return ratios;
}
