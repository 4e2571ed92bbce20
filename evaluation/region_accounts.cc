#include "evaluation/region_accounts.h"

namespace {

// For every file position, its index among the scored regions of its class, or -1.
std::vector<int> indexByPosition(std::size_t count, const std::vector<int>& positions) {
  std::vector<int> index(count, -1);
  for (std::size_t k = 0; k < positions.size(); ++k) index[positions[k]] = static_cast<int>(k);
  return index;
}

enum class Side { kGroundTruth, kResult };

// The shared ink of each region of one side with the regions of the other, from the class's
// overlap matrix: a row for a ground-truth region, a column for a result region. Columns are
// gathered in one pass over the rows, since walking a dense matrix by column would touch a
// new cache line at every entry.
std::vector<std::vector<SharedInk>> sharedInk(Side which, const OverlapMatrix& matrix,
                                              std::size_t columns,
                                              const std::vector<int>& otherPositions) {
  std::vector<std::vector<SharedInk>> shared(which == Side::kGroundTruth ? matrix.size() : columns);
  for (std::size_t i = 0; i < matrix.size(); ++i)
    for (std::size_t j = 0; j < matrix[i].size(); ++j)
      if (const int pixels = matrix[i][j]; pixels > 0) {
        if (which == Side::kGroundTruth)
          shared[i].push_back({otherPositions[j] + 1, pixels});
        else
          shared[j].push_back({otherPositions[i] + 1, pixels});
      }
  return shared;
}

// One builder for both sides.
std::vector<RegionAccount> accountSide(Side which, const LabelList& labels, const FigureDetails& d,
                                       const ScoredSide& gt, const ScoredSide& result) {
  const ScoredSide& own = which == Side::kGroundTruth ? gt : result;
  const ScoredSide& other = which == Side::kGroundTruth ? result : gt;
  const auto textIndex = indexByPosition(labels.size(), own.textPositions);
  const auto nonTextIndex = indexByPosition(labels.size(), own.nonTextPositions);
  auto textShared =
      sharedInk(which, d.text.overlaps, own.textPositions.size(), other.textPositions);
  auto nonTextShared =
      sharedInk(which, d.nonText.overlaps, own.nonTextPositions.size(), other.nonTextPositions);
  std::vector<RegionAccount> accounts;
  accounts.reserve(labels.size());
  for (std::size_t p = 0; p < labels.size(); ++p) {
    RegionAccount a;
    a.position = static_cast<int>(p) + 1;
    a.label = labels[p];
    a.status = own.statuses[p];
    if (a.status == RegionStatus::kScored) {
      const bool text = a.label == kTextLabel;
      const int k = text ? textIndex[p] : nonTextIndex[p];
      const ClassMeasures& m = text ? d.text : d.nonText;
      a.ink = static_cast<int>((text ? own.textPixels : own.nonTextPixels)[k].size());
      a.overlaps = std::move((text ? textShared : nonTextShared)[k]);
      if (which == Side::kGroundTruth)
        a.coverage = m.coverage[k];
      else
        a.falseAlarm = m.resultOverlapCounts[k] == 0;
    }
    accounts.push_back(std::move(a));
  }
  return accounts;
}

}  // namespace

const char* statusName(RegionStatus status) {
  switch (status) {
    case RegionStatus::kScored:
      return "scored";
    case RegionStatus::kOversized:
      return "oversized";
    case RegionStatus::kNoInk:
      return "no ink";
    case RegionStatus::kUnlabelled:
      return "unlabelled";
  }
  return "";
}

std::vector<RegionAccount> accountGroundTruth(const LabelList& labels, const FigureDetails& details,
                                              const ScoredSide& groundTruth,
                                              const ScoredSide& result) {
  return accountSide(Side::kGroundTruth, labels, details, groundTruth, result);
}

std::vector<RegionAccount> accountResult(const LabelList& labels, const FigureDetails& details,
                                         const ScoredSide& groundTruth, const ScoredSide& result) {
  return accountSide(Side::kResult, labels, details, groundTruth, result);
}

int countScored(const std::vector<RegionAccount>& accounts, int label) {
  int count = 0;
  for (const auto& a : accounts) count += a.status == RegionStatus::kScored && a.label == label;
  return count;
}
