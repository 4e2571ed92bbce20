// The summary files of a run, a shard or a merge.
#pragma once

#include "dataset/dataset_summary.h"
#include "fileio/output_safety.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace segscore {

// The files writeSummaryFiles writes, as outputs of the run.
std::vector<RunFile> summaryFiles(const std::string& outDir, const std::string& stem);

// ".shard-2-of-3" for shard "2/3", "" for the whole list (an empty shard): what names a
// shard's files in an output folder, its summaries and its journal.
std::string shardFileSuffix(const std::string& shard);

// Where writeSummaryFiles wrote the page summaries.
struct SummaryPaths {
  std::string csv, json;
};

// Summary files that could not be saved: what() names each ("out/summary.csv: cannot write:
// No space left on device; out/summary.json: ..."), failures one each.
struct SummariesNotSaved : std::runtime_error {
  explicit SummariesNotSaved(std::vector<std::string> each);
  std::vector<std::string> failures;
};

// Writes <outDir>/<stem>.csv, <outDir>/<stem>.json and the dataset's rows as dataset.csv
// (stem "summary.shard-2-of-3": dataset.shard-2-of-3.csv), each tried though another could not
// be saved. Throws SummariesNotSaved naming every file that could not be.
SummaryPaths writeSummaryFiles(const DatasetSummary& summary, const std::string& outDir,
                               const std::string& stem);

}  // namespace segscore
