// Block-level comparison: for each result region, how many ground-truth regions its filled
// outline shares at least one page pixel with. Ink plays no part here. The tool counts them
// in the sweep of comparison/page_comparison.h; this form is the reference it is held against.
#pragma once

#include "measures/region_pixels.h"
#include "regions/region_types.h"

#include <opencv2/core.hpp>

namespace segscore {

// Entry i: the number of regions of gtRegions whose filled outline (LINE_8, clipped to the
// page) shares a pixel with that of resultRegions[i]. Only page's size is used. A region with
// no points overlaps nothing.
CountList countOverlappingRegions(const ContourList& gtRegions, const ContourList& resultRegions,
                                  const cv::Mat& page);

}  // namespace segscore
