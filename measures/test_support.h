// Generated pages and region lists for the property tests: small pages with dark ink on
// light paper, and regions of every awkward kind the fast measures must get right.
#pragma once

#include "measures/page_ink.h"
#include "regions/region_types.h"

#include <opencv2/core.hpp>

#include <random>

namespace segscore {

// A page size from 1 x 1 to about 100 x 100 pixels, mostly 20 or more a side.
cv::Size randomPageSize(std::mt19937& rng);

// A BGR page of size: light paper with dark blobs, strokes and specks; now and then blank,
// of one grey, noisy, or inverted (light ink on dark paper).
cv::Mat randomPage(std::mt19937& rng, cv::Size size);

// count region outlines for a page of size: rectangles and polygons (concave,
// self-intersecting, either winding), regions partly or wholly off the page, frames larger
// than the page, lines, one- and two-point outlines, outlines without points, duplicates,
// regions touching an earlier one along an edge or at a corner, and vertices at huge
// coordinates. Huge coordinates far above the page (large negative y) are left out: the
// drawing call walks every row from the top vertex down, which takes seconds there.
ContourList randomRegions(std::mt19937& rng, cv::Size size, int count);

// count labels, mostly 1 and 0, sometimes 2, -1 or 7.
LabelList randomLabels(std::mt19937& rng, std::size_t count);

// The outline of the rectangle with these corner pixels (inclusive), clockwise from the
// top left.
Polygon rectangle(int left, int top, int right, int bottom);

// An integer drawn uniformly from [low, high].
int randomInt(std::mt19937& rng, int low, int high);

// The single-mask operations: the plain definitions the fast measures are held against.

// The mask of region index of regions, the page's size: the polygon filled, boundary
// included, as cv::drawContours paints it (LINE_8), clipped to the page; a region of several
// parts, each part so painted.
// REQUIRES: 0 <= index < regions.size(); regions[index] has at least one point.
RegionMask drawRegionMask(ContourList regions, int index, cv::Mat page);

// region painted as drawRegionMask paints it: CV_8UC1 of size, 255 where painted, else 0.
cv::Mat drawRegionPixels(const Contour& region, cv::Size size);

// The ink pixels of page that mask covers, in scan order.
PixelList maskForegroundPixels(RegionMask mask, cv::Mat page);

// The ink pixels of page that both masks cover, in scan order.
PixelList overlapForegroundPixels(RegionMask maskA, RegionMask maskB, cv::Mat page);

}  // namespace segscore
