// The picture of a page's baseline evaluation: the page (or a white page of its size) with
// the ground truth's baselines in blue and each result line coloured by its precision, from
// red (0) through yellow to green (1), as score --overlay and the batch's pictures draw it.
#pragma once

#include "evaluation/baseline_evaluation.h"

#include <opencv2/core.hpp>

#include <string>

namespace segscore {

// The page's size for a picture without an image: the files' page size (the ground truth's
// first), or the box around every baseline and the origin.
cv::Size baselinePageSize(const BaselineEvaluation& evaluation);

// A result line's colour for its precision, as "#rrggbb" (grey for NaN).
std::string precisionColour(double precision);

struct BaselineOverlay {
  cv::Mat picture;   // CV_8UC3, the page scaled by scale
  double scale = 1;  // picture pixels per page pixel, at most 1
};

// The picture of the evaluation over page (8-bit, one or three channels) or, when page is
// empty, over a white page of baselinePageSize; scaled down to at most maxWidth pixels wide
// and three times that high.
// REQUIRES: maxWidth >= 1.
BaselineOverlay drawBaselineOverlay(const cv::Mat& page, const BaselineEvaluation& evaluation,
                                    int maxWidth);

}  // namespace segscore
