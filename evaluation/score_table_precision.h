// A kind's average precision from detections laid on a list of scores that many pages share:
// the pooled detections of any weighted choice of those pages, summed into one table without
// merging their groups, give the figures precisionOf gives for the same pages pooled. Made for
// resampling a dataset thousands of times.
#pragma once

#include "evaluation/average_precision.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace segscore {

// What precisionOfScoreTable keeps between calls so that it allocates nothing once warm.
struct ScoreTableScratch {
  std::vector<std::int64_t> tp, all;  // the curve's points, per threshold
};

// The figures precisionOf gives for a kind with groundTruth regions whose result groups are
// groups[0 .. count), in decreasing score, where a group of 0 results stands for a score no
// chosen page has and takes no part (its matched counts are then 0 too); scores are not read.
// Bit for bit equal to precisionOf of the same groups without those of 0 results.
// REQUIRES: groundTruth >= 0; 0 <= matched[t] <= results; the matched counts of a threshold
// summed at most groundTruth.
KindPrecision precisionOfScoreTable(const ScoreGroup* groups, std::size_t count,
                                    std::int64_t groundTruth, ScoreTableScratch& scratch);

}  // namespace segscore
