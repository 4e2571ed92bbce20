// Region selection by label and the reduction of every region to its ink pixels, which
// prunes regions that cover most of the page or hold no ink.
// These pixel-list forms (8 bytes an ink pixel a region) are the plain reference the band
// sweep of comparison/page_comparison.h is held against, and the benchmarks' baseline; the
// tool itself measures through the sweep.
#pragma once

#include "measures/page_ink.h"
#include "regions/region_types.h"

#include <opencv2/core.hpp>

namespace segscore {

// The ink pixels of each region of a pruned list; entry i belongs to region i, never empty.
using RegionPixels = std::vector<PixelList>;
using CountList = std::vector<int>;

// A region whose polygon area exceeds this share of the page's pixel count is not measured.
inline constexpr double MaxRegionAreaFraction = 0.75;

// The area a region is pruned by: its polygon's (cv::contourArea); for a region of several
// polygons the sum of theirs, for a mask its pixel count.
double regionArea(const Contour& region);

// True when region's area (regionArea) is above MaxRegionAreaFraction of a page of pageSize,
// so that it is not measured.
bool isOversized(const Contour& region, cv::Size pageSize);

// The contours whose label is 1 (text), in order. REQUIRES: labels.size() >= contours.size().
ContourList selectTextRegions(const ContourList& contours, const LabelList& labels);
// The contours whose label is 0 (non-text), in order. REQUIRES: as selectTextRegions.
ContourList selectNonTextRegions(const ContourList& contours, const LabelList& labels);

// What became of a region on the way to the measures.
enum class RegionStatus {
  kScored,      // measured: its ink is in the pixel lists
  kOversized,   // pruned: area (regionArea) above MaxRegionAreaFraction of the page
  kNoInk,       // pruned: no ink pixel inside (an outline without points included)
  kUnlabelled,  // in neither class: a label other than 0 and 1 (never set by the pruning)
};

// Removes from regions, in place, every region whose area (regionArea) is
// above MaxRegionAreaFraction of the page or that holds no ink (an empty outline holds
// none), and returns the ink pixels of the survivors, parallel to the pruned list. When
// survivors is given it receives the positions, in the list as passed, of the regions kept;
// when statuses is given, one status per region as passed (kScored, kOversized or kNoInk).
RegionPixels collectRegionPixels(ContourList& regions, const InkPage& page,
                                 std::vector<int>* survivors = nullptr,
                                 std::vector<RegionStatus>* statuses = nullptr);
// The same, binarizing page itself. REQUIRES: page as binarizePage.
RegionPixels collectRegionPixels(ContourList& regions, cv::Mat page);

// The number of pixels of each entry.
CountList countRegionPixels(const RegionPixels& pixels);

}  // namespace segscore
