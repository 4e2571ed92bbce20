#include "comparison/side_overlaps.h"

#include "measures/painted_stretches.h"

#include <algorithm>
#include <climits>

namespace segscore {

std::vector<bool> overlapsAnother(const ContourList& regions, const InkPage& page,
                                  std::int64_t rowBudget) {
  std::vector<bool> overlaps(regions.size(), false);
  struct OwnedRun {
    int first, last, region;
  };
  std::vector<StretchWalk> walks;
  std::vector<int> owners;
  std::vector<OwnedRun> runs;
  std::vector<std::pair<int, int>> edges;  // (column, +1 at a run's first, -1 past its last)
  std::vector<cv::Vec2i> shared;           // the columns inside two runs or more
  forEachPaintedBand(
      {&regions}, page,
      [&](const PaintedBand& band) {
        walks.clear();
        owners.clear();
        for (const BandRegion& part : band.lists[0])
          if (!part.painted.empty()) {
            walks.emplace_back(part.painted);
            owners.push_back(part.index);
          }
        if (walks.size() < 2) return;
        // Stretch by stretch where no region's runs change: the columns that two regions' runs
        // cover (one region's runs never meet each other), then each run that holds ink there.
        for (int y = band.top; y < band.bottom;) {
          int end = band.bottom;
          runs.clear();
          for (std::size_t k = 0; k < walks.size(); ++k) {
            const RunSpan span = walks[k].at(y);
            end = std::min(end, walks[k].nextChange(y));
            for (const cv::Vec2i* r = span.begin; r != span.end; ++r)
              runs.push_back({(*r)[0], (*r)[1], owners[k]});
          }
          if (runs.size() >= 2) {
            edges.clear();
            for (const OwnedRun& r : runs) {
              edges.emplace_back(r.first, 1);
              edges.emplace_back(r.last + 1, -1);
            }
            std::sort(edges.begin(), edges.end());
            shared.clear();
            int depth = 0;
            for (std::size_t i = 0; i < edges.size(); ++i) {
              const int before = depth;
              depth += edges[i].second;
              if (before < 2 && depth >= 2) shared.push_back({edges[i].first, 0});
              if (before >= 2 && depth < 2) shared.back()[1] = edges[i].first - 1;
            }
            for (const OwnedRun& r : runs) {
              if (overlaps[r.region]) continue;
              auto s = std::lower_bound(shared.begin(), shared.end(), r.first,
                                        [](const cv::Vec2i& v, int x) { return v[1] < x; });
              for (; s != shared.end() && (*s)[0] <= r.last; ++s)
                if (band.ink.count(std::max(r.first, (*s)[0]), std::min(r.last, (*s)[1]), y, end) >
                    0) {
                  overlaps[r.region] = true;
                  break;
                }
            }
          }
          y = end;
        }
      },
      rowBudget);
  return overlaps;
}

CountList inkInPairs(const ContourList& regions, const std::vector<std::pair<int, int>>& pairs,
                     const InkPage& page, std::int64_t rowBudget) {
  CountList shared(pairs.size(), 0);
  if (pairs.empty()) return shared;
  // Only the regions of the pairs are painted.
  ContourList painted;
  std::vector<int> paintedIndex(regions.size(), -1);
  std::vector<std::pair<int, int>> paintedPairs;
  paintedPairs.reserve(pairs.size());
  const auto indexOf = [&](int i) {
    if (paintedIndex[i] < 0) {
      paintedIndex[i] = static_cast<int>(painted.size());
      painted.push_back(regions[i]);
    }
    return paintedIndex[i];
  };
  for (const auto& [i, j] : pairs) paintedPairs.emplace_back(indexOf(i), indexOf(j));
  std::vector<const BandRegion*> part(painted.size(), nullptr);
  forEachPaintedBand(
      {&painted}, page,
      [&](const PaintedBand& band) {
        for (const BandRegion& p : band.lists[0]) part[p.index] = &p;
        for (std::size_t k = 0; k < paintedPairs.size(); ++k) {
          const BandRegion* a = part[paintedPairs[k].first];
          const BandRegion* b = part[paintedPairs[k].second];
          if (!a || !b || a->painted.empty() || b->painted.empty()) continue;
          StretchWalk wa(a->painted), wb(b->painted);
          const int top = std::max(a->painted.extent.y, b->painted.extent.y);
          const int bottom = std::min(a->painted.extent.br().y, b->painted.extent.br().y);
          for (int y = top; y < bottom;) {
            const RunSpan ra = wa.at(y), rb = wb.at(y);
            const int end = std::min({bottom, wa.nextChange(y), wb.nextChange(y)});
            if (!ra.empty() && !rb.empty())
              shared[k] += static_cast<int>(band.ink.countBoth(ra, rb, y, end));
            y = end;
          }
        }
        for (const BandRegion& p : band.lists[0]) part[p.index] = nullptr;
      },
      rowBudget);
  return shared;
}

}  // namespace segscore
