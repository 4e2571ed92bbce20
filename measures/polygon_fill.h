// A filled polygon painted exactly as cv::drawContours paints one contour with cv::FILLED and
// cv::LINE_8 on a page, but only for a window of the page and at a cost that does not depend
// on how far off the page its vertices lie; a region of several parts painted as the union of
// its parts, each painted so.
#pragma once

#include "measures/painted_stretches.h"
#include "regions/region_types.h"

#include <opencv2/core.hpp>

namespace segscore {

// Sets to 255 every pixel of window that cv::drawContours(page, {polygon}, 0, 255, FILLED,
// LINE_8) sets on a zero CV_8UC1 page of pageSize; mask pixel (0, 0) is window's top left, and
// pixels drawContours leaves alone stay as they are. The work is the polygon's sides, each
// clipped to the page, and the window's rows times the sides crossing them.
// REQUIRES: polygon has at least one point; window lies inside the page; mask is CV_8UC1 of
// window's size.
void fillPolygonWindow(const Polygon& polygon, cv::Size pageSize, cv::Rect window, cv::Mat& mask);

// The pixels fillPolygonWindow paints in window, as stretches of rows (page coordinates), no
// mask made. Rows where no slanted side is drawn or filled, nor any side starts or ends, hold
// the runs of the row above and are taken at once: a rectangle costs its sides, whatever its
// height. REQUIRES: as fillPolygonWindow's.
PaintedStretches paintPolygonStretches(const Polygon& polygon, cv::Size pageSize, cv::Rect window);

// fillPolygonWindow of every part of region: their union; a part without points paints
// nothing. REQUIRES: as fillPolygonWindow's, for some part of region.
void fillRegionWindow(const Contour& region, cv::Size pageSize, cv::Rect window, cv::Mat& mask);

// The pixels fillRegionWindow paints in window, as stretches of rows: paintPolygonStretches of
// a region of one part, else the union of its parts' (unitePainted). REQUIRES: as
// fillRegionWindow's.
PaintedStretches paintRegionStretches(const Contour& region, cv::Size pageSize, cv::Rect window);

}  // namespace segscore
