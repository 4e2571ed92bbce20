// The commands of the command line, each run from its parsed options. They throw
// UsageError when the command cannot run as given (exit status 2) and any other
// std::exception for a failure while it runs (exit status 1).
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// The command cannot run as given: a bad combination of options, a list, folder or summary
// that cannot be read or does not fit.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ScoreOptions {
  std::string image, groundTruth, result;
  std::string report;        // empty: no report
  std::string json;          // empty: no JSON; "-": JSON on standard output, no summary
  std::string convertedDir;  // empty: the converted ground truth beside the ground truth
};

struct BatchOptions {
  std::string list;                          // a list file, or
  std::string images, groundTruth, results;  // three folders matched by stem
  std::string out;
  std::string convertedDir;  // empty: <out>/converted
  bool convertedBesideGroundTruth = false;
  std::string shard;  // "K/N", empty for the whole list
  int jobs = 0;       // 0: one worker per core
};

struct MergeOptions {
  std::vector<std::string> summaries;
  std::string out;
};

// Evaluates one page, writes the report and JSON when asked, and prints the short summary
// (or the JSON) on standard output. Returns 0; an evaluation failure throws.
int runScore(const ScoreOptions& options);

// Evaluates the pages of the list or folders (one shard of them with --shard), writes their
// reports and the summaries, prints one line on standard output and lists the failed pages
// on standard error. Returns 1 when a page failed, 0 otherwise.
int runBatch(const BatchOptions& options);

// Writes the summaries one run would have written from the summaries of its shards; reports
// the failed pages as runBatch does. Returns 1 when a page failed, 0 otherwise.
int runMerge(const MergeOptions& options);

// Writes errorLine of message on standard error.
void printErrorLine(const std::string& message);
