#include "evaluation/scored_side.h"

namespace {

std::vector<int> positionsWithLabel(const LabelList& labels, std::size_t count, int label) {
  std::vector<int> positions;
  for (std::size_t i = 0; i < count; ++i)
    if (labels[i] == label) positions.push_back(static_cast<int>(i));
  return positions;
}

// Maps the survivors' positions within a selection back to positions in the file.
std::vector<int> filePositions(const std::vector<int>& selected, const std::vector<int>& kept) {
  std::vector<int> positions;
  positions.reserve(kept.size());
  for (int k : kept) positions.push_back(selected[k]);
  return positions;
}

}  // namespace

ScoredSide scoreSide(const ContourList& contours, const LabelList& labels, const InkPage& page) {
  ScoredSide side;
  side.text = selectTextRegions(contours, labels);
  side.nonText = selectNonTextRegions(contours, labels);
  std::vector<int> keptText, keptNonText;
  side.textPixels = collectRegionPixels(side.text, page, &keptText);
  side.nonTextPixels = collectRegionPixels(side.nonText, page, &keptNonText);
  side.textPositions =
      filePositions(positionsWithLabel(labels, contours.size(), kTextLabel), keptText);
  side.nonTextPositions =
      filePositions(positionsWithLabel(labels, contours.size(), kNonTextLabel), keptNonText);
  return side;
}
