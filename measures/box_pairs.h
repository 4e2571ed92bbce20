// How many pairs of boxes of two lists meet, counted without visiting the pairs: an upper
// bound of the pairs of regions that can share a painted pixel, known before anything is
// painted.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace segscore {

// The pairs (one box of a, one of b) that share a pixel; empty boxes meet nothing. Time
// O(n log n) in the boxes, whatever the count. REQUIRES: every coordinate and x + width,
// y + height within [0, INT_MAX].
std::int64_t countMeetingBoxes(const std::vector<cv::Rect>& a, const std::vector<cv::Rect>& b);

}  // namespace segscore
