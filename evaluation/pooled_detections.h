// A dataset's detections pooled page by page in time O(D log D) for D score groups in all, so
// that the pages' order never matters and no page's groups are copied more than a logarithmic
// number of times (the plain poolDetections copies the whole pool for every page).
#pragma once

#include "evaluation/average_precision.h"

#include <map>
#include <string>
#include <vector>

namespace segscore {

// Takes the pages' detections in turn (add) and gives the pool once (take): the same detections
// as poolDetections of every page added, in any order. Memory: the distinct scores pooled so far
// and at most as many groups again (or kCompactBelow) waiting to be sorted in.
class PooledDetections {
 public:
  // Adds a page's detections to the pool.
  void add(const Detections& page);
  // The pooled detections; the pool is empty afterwards.
  Detections take();
  // The pooled detections so far; the pool keeps them (sorted in) and may take more.
  Detections detections();

 private:
  struct Kind {
    std::int64_t groundTruth = 0;
    std::vector<ScoreGroup> sorted;   // decreasing score, one group per score
    std::vector<ScoreGroup> waiting;  // in the order added
  };
  // Sorts the waiting groups into the sorted ones.
  static void compact(Kind& kind);
  static constexpr std::size_t kCompactBelow = 4096;
  std::map<std::string, Kind> kinds_;
};

}  // namespace segscore
