// The reading orders drawn on a page's overlay: each region numbered by its place in its
// side's order (regionfiles/reading_order.h), the ground truth's at its centre, the result's
// just below, so that a column read out of turn shows at a glance.
#pragma once

#include "evaluation/page_evaluation.h"

#include <opencv2/core.hpp>

namespace segscore {

// Where a region's number and arrows meet it: the centre of its bounding box clipped to a
// page of pageSize, in page pixels; (0, 0) for a region that paints none of the page.
cv::Point2d regionCentre(const Contour& region, cv::Size pageSize);

// Draws the numbers on picture, the page drawn at scale, in text of the given thickness;
// nothing when the ground truth has no order (the page has no reading-order figures).
// REQUIRES: sides and evaluation from the same evaluation.
void drawReadingPlaces(cv::Mat& picture, const EvaluationSides& sides,
                       const PageEvaluation& evaluation, double scale, int thickness);

}  // namespace segscore
