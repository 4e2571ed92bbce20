/*
 * Scans column by column and stops at the first non-zero sample; an image without pixels enters no
 * loop.
 */
#include "comparison/test_support.h"

namespace segscore {

bool hasNonZeroPixel(cv::Mat image) {
  for (int x = 0; x < image.cols; ++x) {
    for (int y = 0; y < image.rows; ++y) {
      const uchar* sample = image.ptr<uchar>(y) + 3 * x;
      if (sample[0] != 0 || sample[1] != 0 || sample[2] != 0) return true;
    }
  }
  return false;
}

}  // namespace segscore
