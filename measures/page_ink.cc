#include "measures/page_ink.h"

#include <opencv2/imgproc.hpp>

#include <climits>

namespace {

bool holdsMaskColour(const cv::Vec3b& sample) {
  return sample[0] == MaskColour[0] && sample[1] == MaskColour[1] && sample[2] == MaskColour[2];
}

}  // namespace

cv::Mat binarizePage(cv::Mat page) {
  cv::Mat grey;
  cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY, 0);
  cv::threshold(grey, grey, 0.0, 255.0, cv::THRESH_BINARY | cv::THRESH_OTSU);
  return grey;
}

RegionMask drawRegionMask(ContourList regions, int index, cv::Mat page) {
  RegionMask mask = cv::Mat::zeros(cv::Size(page.cols, page.rows), CV_8UC3);
  cv::drawContours(mask, regions, index, MaskColour, cv::FILLED, cv::LINE_8, cv::noArray(), INT_MAX,
                   cv::Point(0, 0));
  return mask;
}

PixelList maskForegroundPixels(RegionMask mask, cv::Mat page) {
  const cv::Mat ink = binarizePage(page);
  PixelList pixels;
  for (int x = 0; x < mask.cols; ++x) {
    for (int y = 0; y < mask.rows; ++y) {
      if (holdsMaskColour(mask.at<cv::Vec3b>(y, x)) && ink.at<uchar>(y, x) == 0) {
        pixels.emplace_back(x, y);
      }
    }
  }
  return pixels;
}

PixelList overlapForegroundPixels(RegionMask maskA, RegionMask maskB, cv::Mat page) {
  const cv::Mat ink = binarizePage(page);
  PixelList pixels;
  for (int x = 0; x < maskA.cols; ++x) {
    for (int y = 0; y < maskA.rows; ++y) {
      if (holdsMaskColour(maskA.at<cv::Vec3b>(y, x)) &&
          holdsMaskColour(maskB.at<cv::Vec3b>(y, x)) && ink.at<uchar>(y, x) == 0) {
        pixels.emplace_back(x, y);
      }
    }
  }
  return pixels;
}

InkPage makeInkPage(cv::Mat page) { return InkPage{page.size(), binarizePage(page)}; }
