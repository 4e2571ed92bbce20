// One side of an evaluation (ground truth or result) split by label and reduced to the ink
// of its regions: the lists every measure of the evaluation works on, and what became of
// each region of the file.
#pragma once

#include "measures/page_ink.h"
#include "measures/region_pixels.h"
#include "regions/region_types.h"

#include <vector>

struct ScoredSide {
  ContourList text, nonText;               // surviving regions of each class, in file order
  RegionPixels textPixels, nonTextPixels;  // their ink, parallel to text and nonText
  std::vector<int> textPositions, nonTextPositions;  // their 0-based positions in the file
  std::vector<RegionStatus> statuses;                // one per region of the file
};

// Splits contours by label into text (1) and non-text (0) and prunes each list of regions
// above three quarters of the page or without ink; a region of another label is
// kUnlabelled. REQUIRES: labels.size() == contours.size().
ScoredSide scoreSide(const ContourList& contours, const LabelList& labels, const InkPage& page);
