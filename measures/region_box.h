// A region painted once into a mask the size of its bounding box clipped to the page. The
// fast measures keep one of these per region instead of a page-size mask: the box holds
// exactly the pixels drawRegionMask fills inside it, and drawRegionMask fills nothing
// outside it.
#pragma once

#include "measures/page_ink.h"
#include "regions/region_types.h"

#include <opencv2/core.hpp>

namespace segscore {

struct RegionBox {
  cv::Rect box;  // page pixels the mask covers; empty when the region can paint none
  cv::Mat mask;  // CV_8UC1 of box's size: 255 where drawRegionMask paints MaskColour, else 0
};

// The bounding box of region's points (those of all its parts), clipped to a page of
// pageSize; empty for a region with no points or one whose box misses the page. Safe for any
// int coordinates.
cv::Rect clippedBoundingBox(const Contour& region, cv::Size pageSize);

// region painted as drawRegionMask paints it on a page of pageSize, held in its clipped
// bounding box. A region with no points gives an empty box and no mask. The time is that of
// the region's part inside the page (fillRegionWindow), whatever its coordinates.
RegionBox paintRegionBox(const Contour& region, cv::Size pageSize);
// The outlines a picture of the page draws of region: each of its parts;
// for a mask, the borders of its pixels (each outer border and hole, as cv::findContours gives
// them) rather than its rectangles. Empty for a region with no points.
std::vector<Polygon> drawnOutlines(const Contour& region, cv::Size pageSize);

// paintRegionBox of regions[index]. REQUIRES: 0 <= index < regions.size().
RegionBox paintRegionBox(const ContourList& regions, int index, cv::Size pageSize);

// The ink pixels (0 in ink) the painted region covers, in page coordinates and scan order
// (by column from the left, top to bottom), as maskForegroundPixels lists them.
// REQUIRES: ink is CV_8UC1 of the page's size, region painted for that size.
PixelList boxInkPixels(const RegionBox& region, const cv::Mat& ink);

// True when the two painted regions share a painted page pixel.
bool shareAPaintedPixel(const RegionBox& a, const RegionBox& b);

// A painted region held as its runs of painted pixels row by row: a few bytes a row where the
// mask holds one a pixel, for regions kept while many others are compared with them.
struct RegionRuns {
  cv::Rect box;                 // as the RegionBox's
  std::vector<int> rowStart;    // the runs of box row r are runs[rowStart[r], rowStart[r + 1])
  std::vector<cv::Vec2i> runs;  // the first and last painted page column of each run
};

// The runs of region's mask, left to right in each row.
RegionRuns paintedRuns(const RegionBox& region);

// True when the two painted regions share a painted page pixel.
bool shareAPaintedPixel(const RegionBox& a, const RegionRuns& b);

}  // namespace segscore
