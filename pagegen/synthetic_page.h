// Generated scanned pages with ground truth and a segmentation result, for benchmarks and
// for writing whole generated datasets. A page is light paper with text blocks (lines of
// small dark glyph-like blobs) and image blocks (dark textured areas); the ground truth
// outlines every block, and the result is the ground truth disturbed the way segmenters
// err: blocks shifted, split in two, merged with a neighbour, missed, mislabelled, and
// false alarms. The same options and seed always give the same page.
#pragma once

#include "regions/region_types.h"

#include <opencv2/core.hpp>

namespace segscore {

struct SyntheticPageOptions {
  cv::Size size{2480, 3508};  // A4 at 300 dpi
  int groundTruthRegions = 150;
  int resultRegions = 150;
  unsigned seed = 1;
};

struct SyntheticPage {
  cv::Mat image;  // CV_8UC3, blue-green-red, as cv::imread with flag 1 gives it
  ContourList groundTruth;
  LabelList groundTruthLabels;  // kTextLabel or kNonTextLabel, one per ground-truth region
  ContourList result;
  LabelList resultLabels;  // one per result region, mostly 1 and 0, now and then another value
};

// A page of options.size with exactly options.groundTruthRegions ground-truth regions and
// options.resultRegions result regions. About one ground-truth region in six is an image
// block. Region outlines are rectangles or, now and then, polygons with notched corners;
// a few result regions reach past the page's edge.
// REQUIRES: size at least 200 x 200; region counts at least 1.
// Throws std::invalid_argument when count ground-truth blocks cannot be laid out on a page of
// size with a row each: when a column of them (up to four columns) holds more blocks than the
// page has rows (makeSyntheticPage throws it then too).
void requireRegionsFit(cv::Size size, int count);

SyntheticPage makeSyntheticPage(const SyntheticPageOptions& options);

}  // namespace segscore
