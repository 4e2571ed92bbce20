#include "evaluation/scored_side.h"

#include "measures/box_pairs.h"
#include "measures/region_box.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace segscore {

namespace {

// The regions of one class that can be measured, with their file positions; the others get
// their status at once: no points (no ink, which the drawing call would not paint) or
// oversized, which only region matching measures. The measurable ones are kScored until the
// sweep finds them without ink.
void selectClass(const ContourList& contours, const LabelList& labels, int label, cv::Size size,
                 ContourList& regions, std::vector<int>& positions, ContourList& oversized,
                 std::vector<int>& oversizedPositions, std::vector<RegionStatus>& statuses) {
  for (std::size_t i = 0; i < contours.size(); ++i) {
    if (labels[i] != label) continue;
    if (contours[i].empty()) {
      statuses[i] = RegionStatus::kNoInk;
    } else if (isOversized(contours[i], size)) {
      statuses[i] = RegionStatus::kOversized;
      oversized.push_back(contours[i]);
      oversizedPositions.push_back(static_cast<int>(i));
    } else {
      statuses[i] = RegionStatus::kScored;
      regions.push_back(contours[i]);
      positions.push_back(static_cast<int>(i));
    }
  }
}

// One side split by class; swept receives the lists the sweep takes, the oversized included.
ScoredSide selectSide(const ContourList& contours, const LabelList& labels, cv::Size size,
                      SweptSide& swept) {
  ScoredSide side;
  side.statuses.assign(contours.size(), RegionStatus::kUnlabelled);
  std::vector<int> oversizedText, oversizedNonText;
  selectClass(contours, labels, kTextLabel, size, swept.text, side.textPositions,
              swept.oversizedText, oversizedText, side.statuses);
  selectClass(contours, labels, kNonTextLabel, size, swept.nonText, side.nonTextPositions,
              swept.oversizedNonText, oversizedNonText, side.statuses);
  for (const auto* part :
       {&side.textPositions, &side.nonTextPositions, &oversizedText, &oversizedNonText})
    side.matchingPositions.insert(side.matchingPositions.end(), part->begin(), part->end());
  return side;
}

// The new index of each region with ink, -1 for the others.
std::vector<int> renumberInked(const CountList& ink) {
  std::vector<int> index(ink.size(), -1);
  int next = 0;
  for (std::size_t i = 0; i < ink.size(); ++i)
    if (ink[i] > 0) index[i] = next++;
  return index;
}

// Keeps the items whose index is not -1, in order.
template <class T>
void keepRenumbered(std::vector<T>& items, const std::vector<int>& index) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (index[i] < 0) continue;
    // Not onto itself: a vector moved onto itself may be left empty.
    if (kept != i) items[kept] = std::move(items[i]);
    ++kept;
  }
  items.resize(kept);
}

// Drops one class's regions without ink from a side, marking them kNoInk.
void dropInkless(ContourList& regions, std::vector<int>& positions,
                 std::vector<RegionStatus>& statuses, const std::vector<int>& index) {
  for (std::size_t i = 0; i < index.size(); ++i)
    if (index[i] < 0) statuses[positions[i]] = RegionStatus::kNoInk;
  keepRenumbered(regions, index);
  keepRenumbered(positions, index);
}

// The rows of the kept regions of one list, their entries renumbered as the other list is;
// an entry of a dropped region goes.
void renumberShared(SharedCounts& rows, const std::vector<int>& rowIndex,
                    const std::vector<int>& entryIndex) {
  keepRenumbered(rows, rowIndex);
  for (auto& row : rows)
    for (SharedCount& entry : row) entry.index = entryIndex[entry.index];
}

void renumberMeeting(MeetingRegions& rows, const std::vector<int>& rowIndex,
                     const std::vector<int>& entryIndex) {
  keepRenumbered(rows, rowIndex);
  for (auto& row : rows) {
    std::size_t kept = 0;
    for (int entry : row)
      if (entryIndex[entry] >= 0) row[kept++] = entryIndex[entry];
    row.resize(kept);
  }
}

// The pairs are bounded from the boxes, before anything is painted: exact for rectangles, and
// never below the pairs that share a painted pixel.
void refuseTooManyPairs(const SweptSide& gt, const SweptSide& result, cv::Size size,
                        std::int64_t maxSharedPairs) {
  const auto boxesOf = [size](const SweptSide& side) {
    std::vector<cv::Rect> boxes;
    for (const ContourList* list :
         {&side.text, &side.nonText, &side.oversizedText, &side.oversizedNonText})
      for (const Contour& region : *list) boxes.push_back(clippedBoundingBox(region, size));
    return boxes;
  };
  const std::int64_t pairs = countMeetingBoxes(boxesOf(gt), boxesOf(result));
  if (pairs > maxSharedPairs)
    throw std::runtime_error(std::to_string(pairs) +
                             " pairs of a ground-truth and a result region whose bounding boxes "
                             "meet: more than --max-shared-pairs allows (" +
                             std::to_string(maxSharedPairs) + ")");
}

}  // namespace

ScoredPage scorePage(const ContourList& gtContours, const LabelList& gtLabels,
                     const ContourList& resultContours, const LabelList& resultLabels,
                     const InkPage& page, std::int64_t rowBudget, bool measurePaintedArea,
                     std::int64_t maxSharedPairs) {
  ScoredPage scored;
  ScoredSide& gt = scored.groundTruth;
  ScoredSide& result = scored.result;
  SweptSide gtSwept, resultSwept;
  gt = selectSide(gtContours, gtLabels, page.size, gtSwept);
  result = selectSide(resultContours, resultLabels, page.size, resultSwept);
  refuseTooManyPairs(gtSwept, resultSwept, page.size, maxSharedPairs);
  PageComparison& c = scored.comparison;
  c = comparePage(gtSwept, resultSwept, page, rowBudget, measurePaintedArea);
  gt.text = std::move(gtSwept.text);
  gt.nonText = std::move(gtSwept.nonText);
  result.text = std::move(resultSwept.text);
  result.nonText = std::move(resultSwept.nonText);

  // A region without ink is not measured: it leaves its side and every measure. It shares
  // no ink, so no shared count names it, but an outline may meet others without ink.
  const std::vector<int> gtText = renumberInked(c.gtTextInk);
  const std::vector<int> gtNonText = renumberInked(c.gtNonTextInk);
  const std::vector<int> resultText = renumberInked(c.resultTextInk);
  const std::vector<int> resultNonText = renumberInked(c.resultNonTextInk);
  dropInkless(gt.text, gt.textPositions, gt.statuses, gtText);
  dropInkless(gt.nonText, gt.nonTextPositions, gt.statuses, gtNonText);
  dropInkless(result.text, result.textPositions, result.statuses, resultText);
  dropInkless(result.nonText, result.nonTextPositions, result.statuses, resultNonText);
  keepRenumbered(c.gtTextInk, gtText);
  keepRenumbered(c.gtNonTextInk, gtNonText);
  keepRenumbered(c.resultTextInk, resultText);
  keepRenumbered(c.resultNonTextInk, resultNonText);
  renumberShared(c.textShared, gtText, resultText);
  renumberShared(c.nonTextShared, gtNonText, resultNonText);
  keepRenumbered(c.textTallies, gtText);
  keepRenumbered(c.nonTextTallies, gtNonText);
  renumberMeeting(c.textOnText, resultText, gtText);
  renumberMeeting(c.textOnNonText, resultText, gtNonText);
  renumberMeeting(c.nonTextOnText, resultNonText, gtText);
  renumberMeeting(c.nonTextOnNonText, resultNonText, gtNonText);
  return scored;
}

}  // namespace segscore
