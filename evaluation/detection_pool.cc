#include "evaluation/detection_pool.h"

#include <algorithm>
#include <utility>

namespace segscore {

namespace {

// groups in decreasing score with equal scores summed into one group.
void sortAndMerge(std::vector<ScoreGroup>& groups) {
  std::sort(groups.begin(), groups.end(),
            [](const ScoreGroup& a, const ScoreGroup& b) { return a.score > b.score; });
  std::size_t out = 0;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (out > 0 && groups[out - 1].score == groups[i].score)
      addScoreGroup(groups[out - 1], groups[i]);
    else
      groups[out++] = groups[i];
  }
  groups.resize(out);
}

}  // namespace

void DetectionPool::compact(Kind& kind) {
  if (kind.waiting.empty()) return;
  sortAndMerge(kind.waiting);
  kind.sorted = mergeScoreGroups(kind.sorted, kind.waiting);
  kind.waiting.clear();
}

void DetectionPool::add(const Detections& page) {
  for (const auto& [name, d] : page) {
    Kind& kind = kinds_[name];
    kind.groundTruth += d.groundTruth;
    kind.waiting.insert(kind.waiting.end(), d.groups.begin(), d.groups.end());
    // Merging costs the sorted groups once more; waiting until as many have come keeps that
    // cost within the groups added, so that each group is copied O(log D) times in all.
    if (kind.waiting.size() >= std::max(kind.sorted.size(), kCompactBelow)) compact(kind);
  }
}

Detections DetectionPool::take() {
  Detections pooled;
  for (auto& [name, kind] : kinds_) {
    compact(kind);
    KindDetections& into = pooled[name];
    into.groundTruth = kind.groundTruth;
    into.groups = std::move(kind.sorted);
  }
  kinds_.clear();
  return pooled;
}

}  // namespace segscore
