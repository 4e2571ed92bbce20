#include "comparison/linked_ink.h"

#include "measures/painted_stretches.h"

#include <algorithm>
#include <climits>

namespace segscore {

CountList inkOutsideLinked(const ContourList& gt, const ContourList& result,
                           const std::vector<std::vector<int>>& linked, const InkPage& page,
                           std::int64_t rowBudget) {
  CountList outside(gt.size(), 0);
  // The band's parts of the result regions, by index: set for each band's parts and cleared
  // after it, so that a band costs its own parts only.
  std::vector<const BandRegion*> resultPart(result.size(), nullptr);
  std::vector<StretchWalk> walks;
  std::vector<cv::Vec2i> covering, uncovered;
  forEachPaintedBand(
      {&gt, &result}, page,
      [&](const PaintedBand& band) {
        for (const BandRegion& part : band.lists[1]) resultPart[part.index] = &part;
        for (const BandRegion& part : band.lists[0]) {
          if (part.painted.empty()) continue;
          walks.clear();
          for (int r : linked[part.index])
            if (resultPart[r] && !resultPart[r]->painted.empty())
              walks.emplace_back(resultPart[r]->painted);
          // Stretch by stretch where neither the region nor a linked result changes: its ink
          // outside the union of the linked results' runs.
          StretchWalk own(part.painted);
          const cv::Rect& extent = part.painted.extent;
          for (int y = extent.y, bottom = extent.y + extent.height; y < bottom;) {
            const RunSpan runs = own.at(y);
            int end = std::min(bottom, own.nextChange(y));
            covering.clear();
            for (StretchWalk& w : walks) {
              const RunSpan theirs = w.at(y);
              end = std::min(end, w.nextChange(y));
              covering.insert(covering.end(), theirs.begin, theirs.end);
            }
            if (!runs.empty()) {
              mergeRuns(covering);
              uncovered.clear();
              subtractRuns(runs, spanOf(covering), uncovered);
              outside[part.index] += static_cast<int>(band.ink.count(spanOf(uncovered), y, end));
            }
            y = end;
          }
        }
        for (const BandRegion& part : band.lists[1]) resultPart[part.index] = nullptr;
      },
      rowBudget);
  return outside;
}

}  // namespace segscore
