// How the result labels each ground-truth region's ink: per region, the pixels the result
// labels with the region's own class (agreeing) and with the other class (disagreeing).
// A pixel in a result text region is labelled text, whatever non-text region holds it too.
// The labels and the verdict (judgePixel) are the sweep's own; the tallies over pixel lists
// are the reference the sweep of comparison/page_comparison.h is held against.
#pragma once

#include "measures/region_pixels.h"

#include <opencv2/core.hpp>

#include <cstdint>

namespace segscore {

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

// How the result labels a page position, as the tallies read it: a ground-truth pixel
// agrees when the label is its own class and disagrees when it is the other one.
enum ResultPixelLabel : std::uint8_t {
  kUnlabelledPixel = 0,
  kLabelledNonTextPixel = 1,
  kLabelledTextPixel = 2,
};

// How one ground-truth pixel of class own (kLabelledTextPixel or kLabelledNonTextPixel)
// counts where the result's label is label: every tally counts its pixels this way.
enum class PixelVerdict : std::uint8_t { kUnlabelled, kAgreeing, kDisagreeing };
inline PixelVerdict judgePixel(std::uint8_t label, std::uint8_t own) {
  if (label == own) return PixelVerdict::kAgreeing;
  return label == kUnlabelledPixel ? PixelVerdict::kUnlabelled : PixelVerdict::kDisagreeing;
}

}  // namespace segscore
