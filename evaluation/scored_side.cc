#include "evaluation/scored_side.h"

namespace {

std::vector<int> positionsWithLabel(const LabelList& labels, std::size_t count, int label) {
  std::vector<int> positions;
  for (std::size_t i = 0; i < count; ++i)
    if (labels[i] == label) positions.push_back(static_cast<int>(i));
  return positions;
}

// Prunes one class and records, at each of its file positions, what the pruning decided.
// Returns the survivors' file positions.
std::vector<int> pruneClass(ContourList& regions, RegionPixels& pixels, const InkPage& page,
                            const std::vector<int>& filePositions,
                            std::vector<RegionStatus>& statuses) {
  std::vector<int> kept;
  std::vector<RegionStatus> classStatuses;
  pixels = collectRegionPixels(regions, page, &kept, &classStatuses);
  for (std::size_t k = 0; k < filePositions.size(); ++k)
    statuses[filePositions[k]] = classStatuses[k];
  std::vector<int> positions;
  positions.reserve(kept.size());
  for (int k : kept) positions.push_back(filePositions[k]);
  return positions;
}

}  // namespace

ScoredSide scoreSide(const ContourList& contours, const LabelList& labels, const InkPage& page) {
  ScoredSide side;
  side.statuses.assign(contours.size(), RegionStatus::kUnlabelled);
  side.text = selectTextRegions(contours, labels);
  side.nonText = selectNonTextRegions(contours, labels);
  side.textPositions =
      pruneClass(side.text, side.textPixels, page,
                 positionsWithLabel(labels, contours.size(), kTextLabel), side.statuses);
  side.nonTextPositions =
      pruneClass(side.nonText, side.nonTextPixels, page,
                 positionsWithLabel(labels, contours.size(), kNonTextLabel), side.statuses);
  return side;
}
