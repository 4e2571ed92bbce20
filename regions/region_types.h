// The region types every layer shares: a region is a polygon outline on the page (or the
// union of several) and a label that says whether it is text. A contour list and its label
// list run in parallel.
#pragma once

#include <opencv2/core.hpp>

#include <initializer_list>
#include <utility>
#include <vector>

namespace segscore {

// One polygon: x = column, y = row, pixel units, origin at the page's top-left.
using Polygon = std::vector<cv::Point>;

// One region outline: the polygons whose union the region is, each painted as one polygon is.
// Every format but COCO gives one part; a COCO segmentation of several polygons gives several,
// and a mask's parts are the disjoint rectangles of its pixels, each given by its four corners
// (x0, y0), (x1, y0), (x1, y1), (x0, y1), its area their pixel count. A region of one part is a
// polygon in every respect, so that the files of one outline a region give what they always
// gave. A region without points has one part without points. No part stands for the whole:
// an outline is handed on as a Contour, and what takes a Polygon takes one part.
struct Contour {
  Contour() = default;
  // One part, the whole region. (The points are moved in: a braced list would copy them.)
  Contour(Polygon points) { parts.front() = std::move(points); }  // NOLINT: a polygon is a region
  Contour(std::initializer_list<cv::Point> points) { parts.front() = points; }

  std::vector<Polygon> parts = std::vector<Polygon>(1);  // at least one
  bool mask = false;                                     // the parts are a mask's rectangles

  bool hasMoreParts() const { return parts.size() > 1; }
  bool operator==(const Contour& other) const { return parts == other.parts && mask == other.mask; }
  bool operator!=(const Contour& other) const { return !(*this == other); }
  // Whether no part has a point: the region holds no ink and meets nothing.
  bool empty() const {
    for (const Polygon& part : parts)
      if (!part.empty()) return false;
    return true;
  }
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
