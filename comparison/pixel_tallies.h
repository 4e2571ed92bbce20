// How the result labels each ground-truth region's ink: per region, the pixels the result
// labels with the region's own class (agreeing) and with the other class (disagreeing).
// A pixel in a result text region is labelled text, whatever non-text region holds it too.
#pragma once

#include "measures/region_pixels.h"

#include <opencv2/core.hpp>

struct PixelTally {
  int agreeing = 0;
  int disagreeing = 0;
};
using PixelTallyList = std::vector<PixelTally>;

// The tally of one ground-truth text region: agreeing = its distinct positions labelled
// text, disagreeing = those labelled non-text. Only page's size is used; points outside
// the page count in neither field.
PixelTally tallyTextRegionPixels(const PixelList& region, const RegionPixels& resultTextPixels,
                                 const RegionPixels& resultNonTextPixels, const cv::Mat& page);
// The tally of one ground-truth non-text region: agreeing = positions labelled non-text,
// disagreeing = positions labelled text.
PixelTally tallyNonTextRegionPixels(const PixelList& region, const RegionPixels& resultTextPixels,
                                    const RegionPixels& resultNonTextPixels, const cv::Mat& page);

// tallyTextRegionPixels of every region of gtTextPixels, in order; the result's pixels are
// marked once for all of them.
PixelTallyList tallyTextPixels(const RegionPixels& gtTextPixels,
                               const RegionPixels& resultTextPixels,
                               const RegionPixels& resultNonTextPixels, const cv::Mat& page);
// tallyNonTextRegionPixels of every region of gtNonTextPixels, in order.
PixelTallyList tallyNonTextPixels(const RegionPixels& gtNonTextPixels,
                                  const RegionPixels& resultTextPixels,
                                  const RegionPixels& resultNonTextPixels, const cv::Mat& page);
