#include "cli/merge_command.h"

#include "cli/dataset_summary.h"
#include "cli/summary_files.h"
#include "cli/usage_error.h"
#include "fileio/file_text.h"

int runMerge(const MergeOptions& options) {
  std::vector<DatasetSummary> shards;
  for (const auto& path : options.summaries) {
    try {
      shards.push_back(parseSummaryJson(readFileText(path), path));
    } catch (const std::runtime_error& e) {
      throw UsageError(e.what());
    }
  }
  DatasetSummary merged;
  try {
    merged = mergeSummaries(std::move(shards), options.summaries);
  } catch (const std::runtime_error& e) {
    throw UsageError(std::string("merge: ") + e.what());
  }
  makeFolder(options.out);
  return writeSummaries(merged, options.out, "summary");
}
