#include "cli/merge_command.h"

#include "cli/summary_lines.h"
#include "cli/usage_error.h"
#include "dataset/summary_json.h"
#include "dataset/summary_merge.h"
#include "fileio/file_text.h"

namespace segscore {

int runMerge(const MergeOptions& options) {
  std::vector<DatasetSummary> shards;
  for (const auto& path : options.summaries)
    shards.push_back(asUsageError([&] { return parseSummaryJson(readFileText(path), path); }));
  DatasetSummary merged =
      asUsageError([&] { return mergeSummaries(std::move(shards), options.summaries); }, "merge: ");
  makeFolder(options.out);
  return writeSummaries(merged, options.out, "summary");
}

}  // namespace segscore
