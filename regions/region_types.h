// The region types every layer shares: a region is a polygon outline on the page and a
// label that says whether it is text. A contour list and its label list run in parallel.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace segscore {

// One region outline: x = column, y = row, pixel units, origin at the page's top-left.
using Contour = std::vector<cv::Point>;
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
