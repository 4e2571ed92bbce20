// segscore merge: the summaries of a list's shards combined into those of one run.
#pragma once

#include <string>
#include <vector>

namespace segscore {

struct MergeOptions {
  std::vector<std::string> summaries;
  std::string out;
};

// Writes the summaries one run would have written from the summaries of its shards; reports
// the failed pages as runBatch does. Returns 1 when a page failed, 0 otherwise.
int runMerge(const MergeOptions& options);

}  // namespace segscore
