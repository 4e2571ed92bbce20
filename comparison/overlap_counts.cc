#include "comparison/overlap_counts.h"

#include "measures/region_box.h"

namespace segscore {

CountList countOverlappingRegions(const ContourList& gtRegions, const ContourList& resultRegions,
                                  const cv::Mat& page) {
  const cv::Size size(page.cols, page.rows);
  // Each region is painted once, into its clipped box; the ground truth, kept for every
  // result region, is kept as runs, which cost a few bytes a row rather than one a pixel.
  // Pairs whose boxes do not meet are decided without looking at a pixel.
  std::vector<RegionRuns> gtBoxes(gtRegions.size());
  for (std::size_t j = 0; j < gtRegions.size(); ++j) {
    gtBoxes[j] = paintedRuns(paintRegionBox(gtRegions[j], size));
  }
  // Each ground-truth region is listed under every band of page rows its box covers, so a
  // result region looks only at those whose boxes share a row with its own: the others
  // cannot share a pixel.
  const int bandRows = 64;
  std::vector<std::vector<int>> bands((size.height + bandRows - 1) / bandRows);
  for (std::size_t j = 0; j < gtBoxes.size(); ++j) {
    const cv::Rect& box = gtBoxes[j].box;
    if (box.empty()) continue;
    for (int band = box.y / bandRows; band <= (box.y + box.height - 1) / bandRows; ++band) {
      bands[band].push_back(static_cast<int>(j));
    }
  }
  // Per ground-truth region, the last result region (counted from 1) that looked at it.
  std::vector<std::size_t> lookedAt(gtBoxes.size(), 0);
  CountList counts;
  counts.reserve(resultRegions.size());
  for (std::size_t i = 0; i < resultRegions.size(); ++i) {
    const RegionBox result = paintRegionBox(resultRegions[i], size);
    int count = 0;
    const cv::Rect& box = result.box;
    for (int band = box.y / bandRows; !box.empty() && band <= (box.y + box.height - 1) / bandRows;
         ++band) {
      for (int j : bands[band]) {
        // A ground-truth region in several bands is counted once.
        if (lookedAt[j] == i + 1) continue;
        lookedAt[j] = i + 1;
        if (shareAPaintedPixel(result, gtBoxes[j])) ++count;
      }
    }
    counts.push_back(count);
  }
  return counts;
}

}  // namespace segscore
