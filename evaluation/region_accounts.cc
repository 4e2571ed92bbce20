#include "evaluation/region_accounts.h"

namespace {

// For every file position, its index among the scored regions of its class, or -1.
std::vector<int> indexByPosition(std::size_t count, const std::vector<int>& positions) {
  std::vector<int> index(count, -1);
  for (std::size_t k = 0; k < positions.size(); ++k) index[positions[k]] = static_cast<int>(k);
  return index;
}

enum class Side { kGroundTruth, kResult };

// One builder for both sides: a ground-truth region's overlaps are its row of the class's
// overlap matrix, a result region's its column.
std::vector<RegionAccount> accountSide(Side which, const LabelList& labels, const FigureDetails& d,
                                       const ScoredSide& gt, const ScoredSide& result) {
  const ScoredSide& own = which == Side::kGroundTruth ? gt : result;
  const ScoredSide& other = which == Side::kGroundTruth ? result : gt;
  const auto textIndex = indexByPosition(labels.size(), own.textPositions);
  const auto nonTextIndex = indexByPosition(labels.size(), own.nonTextPositions);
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
      const std::vector<int>& otherPositions = text ? other.textPositions : other.nonTextPositions;
      if (which == Side::kGroundTruth) {
        const auto& row = m.overlaps[k];
        for (std::size_t j = 0; j < row.size(); ++j)
          if (row[j] > 0) a.overlaps.push_back({otherPositions[j] + 1, row[j]});
        a.coverage = m.coverage[k];
      } else {
        for (std::size_t i = 0; i < m.overlaps.size(); ++i)
          if (const int shared = m.overlaps[i][k]; shared > 0)
            a.overlaps.push_back({otherPositions[i] + 1, shared});
        a.falseAlarm = m.resultOverlapCounts[k] == 0;
      }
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
