#include "comparison/overlap_counts.h"

#include "measures/region_box.h"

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
  CountList counts;
  counts.reserve(resultRegions.size());
  for (std::size_t i = 0; i < resultRegions.size(); ++i) {
    const RegionBox result = paintRegionBox(resultRegions[i], size);
    int count = 0;
    for (const RegionRuns& gt : gtBoxes) {
      if (shareAPaintedPixel(result, gt)) ++count;
    }
    counts.push_back(count);
  }
  return counts;
}
