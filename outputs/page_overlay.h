// The overlay of one page: a picture of the page as the evaluation saw it. Every ink pixel
// is coloured by how the pixel tallies counted it, the regions of both sides are outlined,
// and a legend with the colours and the page's main figures is drawn on a margin to the
// right of the page. The colours come from the same sweep of the page as the figures, so the
// pixels of each colour count what the matching figure counts.
#pragma once

#include "evaluation/page_evaluation.h"
#include "images/picture_files.h"

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <string>

namespace segscore {

// What the tallies made of one page position.
enum class InkClass : std::uint8_t {
  kNone = 0,           // not ink, or ink outside every region of both sides (drawn faint)
  kTextAsText,         // ground-truth text ink labelled text: TPPixel
  kTextAsNonText,      // ground-truth text ink labelled non-text: FNPixel
  kTextUnlabelled,     // ground-truth text ink in no result region
  kNonTextAsNonText,   // ground-truth non-text ink labelled non-text: TNPixel
  kNonTextAsText,      // ground-truth non-text ink labelled text: FPPixel
  kNonTextUnlabelled,  // ground-truth non-text ink in no result region
  kOutsideCovered,     // ink outside every scored ground-truth region, in a result region
};
inline constexpr int kInkClassCount = 8;

// The class of every position of the page whose binarized form is ink (CV_8U, one InkClass a
// pixel), from the scored sides' regions. A position in both a ground-truth text and a
// non-text region takes the text class (the tallies count it in both).
cv::Mat classifyPageInk(const ScoredSide& groundTruth, const ScoredSide& result,
                        const cv::Mat& ink);

// One colour of the overlay and what it stands for in the legend. The colours stay apart when
// the picture is scaled down and for the common colour-vision deficiencies (docs/pictures.md).
struct InkColour {
  InkClass inkClass;
  cv::Vec3b bgr;
  const char* legend;
};
// The seven ink colours, in the order of InkClass from kTextAsText.
const std::array<InkColour, kInkClassCount - 1>& inkColours();

struct OverlayOptions {
  int maxWidth = 2000;   // the page's part of the picture is scaled down to at most this width
  bool outlines = true;  // region outlines (off: only the ink colours, for counting them)
};

struct PageOverlay {
  cv::Mat picture;    // CV_8UC3: the page scaled by scale at the left, the legend at the right
  double scale = 1;   // picture pixels per page pixel, at most 1
  cv::Size pageSize;  // the page's part of the picture
};

// The overlay of an evaluation from the sides it was computed from.
// REQUIRES: sides and evaluation from the same evaluateRegions or evaluatePage call;
// options.maxWidth >= 1.
PageOverlay drawPageOverlay(const EvaluationSides& sides, const PageEvaluation& evaluation,
                            const OverlayOptions& options = {});

// The memory drawing the overlay of a page of pageSize takes beyond the evaluation's: the
// page's grey and coloured copies, its ink classes and the picture with its legend, 9 bytes
// a page pixel and 8 MB (measured: 72 MB beyond the evaluation for an A4 page at 300 dpi
// drawn at its full width).
std::int64_t estimateOverlayBytes(cv::Size pageSize);

// Writes picture as a file of format at path, atomically (a PNG's bytes those OpenCV's PNG
// writer made of overlays: picture_files.h). Throws std::runtime_error naming path when it
// cannot be encoded or saved.
void writeOverlay(const std::string& path, const cv::Mat& picture, PictureFormat format);
// writeOverlay as a PNG.
void writeOverlayPng(const std::string& path, const cv::Mat& picture);

}  // namespace segscore
