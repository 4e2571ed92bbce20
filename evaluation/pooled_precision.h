// A kind's average precision over pages pooled, for many choices of the pages at once: each
// page's groups of two runs laid once in the order of their scores, so that a choice (each
// page taken some number of times, from one run or the other) is one pass over them that
// gives both pools' figures, without merging groups. Made for resampling a dataset thousands
// of times; precisionOf of the same pages pooled gives the same figures, bit for bit.
#pragma once

#include "evaluation/average_precision.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace segscore {

// One page's group of one kind, of one of two runs, placed among the groups of every page of
// both runs in decreasing score.
struct PooledGroup {
  std::uint32_t page = 0;       // the page's index
  std::uint8_t run = 0;         // 0 or 1
  bool endsScore = false;       // the last group of its score: the curves gain their point after it
  std::uint16_t matchedAt = 0;  // bit t: matched[t] > 0
  bool anyIgnored = false;      // some ignored[t] > 0
  std::int32_t results = 0;
  std::array<std::int32_t, kIoUThresholdCount> matched{}, ignored{};
};

// The groups of pages (runs[r][i]: page i's detections of the kind in run r, null: none) in
// that order: decreasing score, equal scores by run, then page. REQUIRES: every count below
// 2^31.
std::vector<PooledGroup> pooledGroups(
    const std::array<std::vector<const KindDetections*>, 2>& runs);

// The figures precisionOf gives for the two pools of a choice of pages: pool p holds page i
// of run p ^ swapped[i] (swapped null: run p), weights[i] times (weights null: once), its
// groups from groups (pooledGroups of those pages) and its ground-truth regions
// groundTruth[p]. Time: one pass over the groups.
std::array<KindPrecision, 2> pooledPrecision(const std::vector<PooledGroup>& groups,
                                             const std::array<std::int64_t, 2>& groundTruth,
                                             const std::uint32_t* weights,
                                             const std::uint8_t* swapped);

}  // namespace segscore
