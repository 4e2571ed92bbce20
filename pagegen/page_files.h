// Small generated pages written to disk for the tests: the page image painted with ink
// blocks, its PAGE ground truth and a contour label result (pagegen/page_xml.h).
#pragma once

#include <opencv2/core.hpp>

#include <string>

namespace segscore {

// A white BGR page of width x height pixels.
cv::Mat blankPage(int width, int height);
// Paints the rectangle black (ink).
void paintInk(cv::Mat& page, cv::Rect rect);
// Saves page as PNG at path; throws std::runtime_error naming path when it cannot.
void savePage(const cv::Mat& page, const std::string& path);

// The three files of one page, named as they were written.
struct PageFiles {
  std::string image, groundTruth, result;
};

// A page of 200 x 300 pixels: a text block of 200 ink pixels in ground-truth TextRegion "t1",
// an image block of 100 in ImageRegion "i1" and 100 stray ink pixels in no region. The result
// finds the text, calls the image block text and adds a text region on the stray ink (a false
// alarm). Written as dir/<stem>.png, dir/<stem>.xml and dir/<stem>_result.xml.
PageFiles writeMixedPage(const std::string& dir, const std::string& stem);

// A page of 200 x 300 pixels whose one text block of 200 ink pixels the result finds exactly.
// Written as writeMixedPage names its files.
PageFiles writeExactPage(const std::string& dir, const std::string& stem);

// A page of 200 x 300 pixels with three blocks of text lines and one image block, and a
// result that shifts, splits, merges, relabels or drops regions as seed decides (the same
// seed gives the same files). Written as writeMixedPage names its files.
PageFiles writeGeneratedPage(const std::string& dir, const std::string& stem, unsigned seed);

}  // namespace segscore
