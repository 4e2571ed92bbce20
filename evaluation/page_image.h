// The page image as the evaluation reads it.
#pragma once

#include <opencv2/core.hpp>

#include <string>

// The image at imagePath as three 8-bit channels (blue, green, red). Throws
// std::runtime_error naming imagePath when no file is there ("no such file"), something
// other than a regular file is (as requireRegularFile), the image library fails, or the
// file is not an image it can read or has no pixels.
cv::Mat readPageImage(const std::string& imagePath);
