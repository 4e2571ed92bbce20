// The summary files of a run, a shard or a merge, and the lines that tell the user about them.
#pragma once

#include "cli/dataset_summary.h"
#include "evaluation/output_safety.h"

#include <string>
#include <vector>

// The files writeSummaries writes, as outputs of the run.
std::vector<RunFile> summaryFiles(const std::string& outDir, const std::string& stem);

// ".shard-2-of-3" for shard "2/3", "" for the whole list (an empty shard): what names a
// shard's files in an output folder, its summaries and its journal.
std::string shardFileSuffix(const std::string& shard);

// Writes <outDir>/<stem>.csv, <outDir>/<stem>.json and the dataset's rows as dataset.csv
// (stem "summary.shard-2-of-3": dataset.shard-2-of-3.csv), prints the dataset's main figures
// as a table, then where the summaries are and how many pages were evaluated, on standard
// output, and lists the failed pages on standard error.
// Returns the exit status: 1 when a page failed, 0 otherwise. Throws std::runtime_error
// naming the file when one cannot be saved.
int writeSummaries(const DatasetSummary& summary, const std::string& outDir,
                   const std::string& stem);
