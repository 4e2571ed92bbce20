// The summary files of a run, a shard or a merge.
#pragma once

#include "dataset/dataset_summary.h"
#include "fileio/output_safety.h"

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

// Writes <outDir>/<stem>.csv, <outDir>/<stem>.json and the dataset's rows as dataset.csv
// (stem "summary.shard-2-of-3": dataset.shard-2-of-3.csv). Throws std::runtime_error naming
// the file when one cannot be saved.
SummaryPaths writeSummaryFiles(const DatasetSummary& summary, const std::string& outDir,
                               const std::string& stem);

}  // namespace segscore
