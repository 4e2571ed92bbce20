// The plain definitions the comparison's tests hold the fast counts against.
#pragma once

#include <opencv2/core.hpp>

namespace segscore {

// True when some pixel of image has a non-zero sample in any channel; false for an empty
// image. REQUIRES: image is 8-bit with three channels.
bool hasNonZeroPixel(cv::Mat image);

}  // namespace segscore
