// The lines that tell the user about a dataset's summaries once they are written.
#pragma once

#include "dataset/dataset_summary.h"
#include "dataset/summary_files.h"
#include "evaluation/match_figures.h"

#include <string>

namespace segscore {

// The line that leads every summary, so that a split or merged result never looks perfect at a
// glance: region F1, then how many ground-truth regions were matched, merged, split and missed,
// "regions      F1 0.400000  matched 1  merged 0  split 0  missed 0  of 2 ground-truth
// regions" and the words in brackets, when given, after it.
std::string regionHeadline(const RegionMatching& matching, const std::string& words = "");

// Prints regionHeadline of the micro matching, then the dataset's main figures as a table, then
// where the summaries are and how many pages were evaluated, then a count of the elements not read
// for each reason and side, on standard output, and lists the failed pages on standard error
// (printFailedPages). Returns the exit status: 1 when a page failed, 0 otherwise.
int printSummaryLines(const DatasetSummary& summary, const SummaryPaths& paths);

// Lists the failed pages on standard error, a line each ("page 5 (p5.png): <its error>"),
// then how many failed; nothing when none did. Returns 1 when a page failed, 0 otherwise.
int printFailedPages(const DatasetSummary& summary);

// writeSummaryFiles, then printSummaryLines. Throws std::runtime_error naming the file when
// one cannot be saved (nothing is printed then).
int writeSummaries(const DatasetSummary& summary, const std::string& outDir,
                   const std::string& stem);

}  // namespace segscore
