#include "measures/page_ink.h"

#include <opencv2/imgproc.hpp>

cv::Mat binarizePage(cv::Mat page) {
  cv::Mat grey;
  cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY, 0);
  cv::threshold(grey, grey, 0.0, 255.0, cv::THRESH_BINARY | cv::THRESH_OTSU);
  return grey;
}

InkPage makeInkPage(cv::Mat page) { return InkPage{page.size(), binarizePage(page)}; }
