// The page image as the evaluation reads it.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <string>

namespace segscore {

// The most pixels a page image may have unless told otherwise: three times a large newspaper
// scan (7100 x 10590), some 4 GB of the evaluation's memory at the figure in docs/datasets.md.
inline constexpr std::int64_t kDefaultMaxPagePixels = 250'000'000;

// Sets the most pixels readPageImage accepts, for the whole process (the --max-pixels option).
void setMaxPagePixels(std::int64_t pixels);

// The image at imagePath as three 8-bit channels (blue, green, red). Throws
// std::runtime_error naming imagePath when no file is there ("no such file"), something
// other than a regular file is (as requireRegularFile), the image has more pixels than the
// limit (told from its header before it is decoded, where the format's header is known), the
// image library fails, or the file is not an image it can read or has no pixels (with the
// codec's reason where it gives one).
cv::Mat readPageImage(const std::string& imagePath);

}  // namespace segscore
