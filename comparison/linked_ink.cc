#include "comparison/linked_ink.h"

#include "measures/row_bits.h"

#include <algorithm>

namespace segscore {

namespace {

// The runs of part in page row y: [first, last) into part.runs.runs; empty outside its box.
std::pair<int, int> runsInRow(const RegionRuns& runs, int y) {
  if (y < runs.box.y || y >= runs.box.y + runs.box.height) return {0, 0};
  return {runs.rowStart[y - runs.box.y], runs.rowStart[y - runs.box.y + 1]};
}

}  // namespace

CountList inkOutsideLinked(const ContourList& gt, const ContourList& result,
                           const std::vector<std::vector<int>>& linked, const InkPage& page,
                           std::int64_t rowBudget) {
  CountList outside(gt.size(), 0);
  forEachPaintedBand(
      {&gt, &result}, page,
      [&](const PaintedBand& band) {
        // The band's parts of the result regions, by index.
        std::vector<const BandRegion*> resultPart(result.size(), nullptr);
        for (const BandRegion& part : band.lists[1]) resultPart[part.index] = &part;
        std::vector<cv::Vec2i> covering;
        for (const BandRegion& part : band.lists[0]) {
          const RegionRuns& runs = part.runs;
          for (int y = runs.box.y; y < runs.box.y + runs.box.height; ++y) {
            // The union of the linked results' runs in this row, as sorted disjoint runs.
            covering.clear();
            for (int r : linked[part.index]) {
              if (!resultPart[r]) continue;
              const auto [first, end] = runsInRow(resultPart[r]->runs, y);
              covering.insert(covering.end(), resultPart[r]->runs.runs.begin() + first,
                              resultPart[r]->runs.runs.begin() + end);
            }
            std::sort(covering.begin(), covering.end(),
                      [](const cv::Vec2i& a, const cv::Vec2i& b) { return a[0] < b[0]; });
            std::size_t merged = 0;
            for (const cv::Vec2i& run : covering) {
              if (merged > 0 && run[0] <= covering[merged - 1][1] + 1)
                covering[merged - 1][1] = std::max(covering[merged - 1][1], run[1]);
              else
                covering[merged++] = run;
            }
            covering.resize(merged);
            // The region's ink in this row, less the part the union covers.
            for (int k = runs.rowStart[y - runs.box.y]; k < runs.rowStart[y - runs.box.y + 1];
                 ++k) {
              const int a = runs.runs[k][0], b = runs.runs[k][1];
              int ink = countInk(band.ink, y, a, b);
              for (const cv::Vec2i& c : covering) {
                const int first = std::max(a, c[0]), last = std::min(b, c[1]);
                if (first <= last) ink -= countInk(band.ink, y, first, last);
              }
              outside[part.index] += ink;
            }
          }
        }
      },
      rowBudget);
  return outside;
}

}  // namespace segscore
