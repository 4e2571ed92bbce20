// Block-level comparison: for each result region, how many ground-truth regions its filled
// outline shares at least one page pixel with. Ink plays no part here.
#pragma once

#include "measures/region_pixels.h"
#include "regions/region_types.h"

#include <opencv2/core.hpp>

// Entry i: the number of regions of gtRegions whose filled outline (LINE_8, clipped to the
// page) shares a pixel with that of resultRegions[i]. Only page's size is used. A region with
// no points overlaps nothing.
CountList countOverlappingRegions(ContourList gtRegions, ContourList resultRegions, cv::Mat page);

// True when some pixel of image has a non-zero sample in any channel; false for an empty
// image. REQUIRES: image is 8-bit with three channels.
bool hasNonZeroPixel(cv::Mat image);
