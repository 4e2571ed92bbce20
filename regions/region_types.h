// The region types every layer shares: a region is a polygon outline on the page (or the
// union of several) and a label that says whether it is text. A contour list and its label
// list run in parallel.
#pragma once

#include <opencv2/core.hpp>

#include <utility>
#include <vector>

namespace segscore {

// One polygon: x = column, y = row, pixel units, origin at the page's top-left.
using Polygon = std::vector<cv::Point>;

// One region outline: its points are a polygon, as every format but COCO gives one. A region
// of several parts (a COCO segmentation of several polygons, a mask) keeps the others in
// moreParts and is the union of all of them, each painted as one polygon is; a mask's parts
// (its points included) are the disjoint rectangles of its pixels, each given by its four
// corners (x0, y0), (x1, y0), (x1, y1), (x0, y1), and its area is its pixel count. A region
// without moreParts is a polygon in every respect, so that the files of one outline a region
// give what they always gave.
struct Contour : Polygon {
  using Polygon::Polygon;
  Contour() = default;
  Contour(Polygon points) : Polygon(std::move(points)) {}  // NOLINT: a polygon is an outline
  std::vector<Polygon> moreParts;
  bool mask = false;  // the parts are a mask's rectangles

  bool hasMoreParts() const { return !moreParts.empty(); }
};
// One contour per region, in file order.
using ContourList = std::vector<Contour>;
// One label per region; label i belongs to contour i.
using LabelList = std::vector<int>;

// The label values. Any other value puts a region into neither class.
enum RegionLabel : int {
  kNonTextLabel = 0,  // "ImageRegion" in the ground truth
  kTextLabel = 1,     // "TextRegion" in the ground truth
};

// The name of a label's class in every output: "text", "non-text", or null for a label of
// neither class.
inline const char* classNameOf(int label) {
  return label == kTextLabel ? "text" : label == kNonTextLabel ? "non-text" : nullptr;
}

}  // namespace segscore
