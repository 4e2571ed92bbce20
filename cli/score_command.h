// segscore score: one page evaluated without the dialogue.
#pragma once

#include "cli/class_options.h"
#include "cli/cocoeval_run.h"

#include <cstdint>
#include <string>

namespace segscore {

struct ScoreOptions {
  ReadingOptions reading;
  std::string image, groundTruth, result;
  std::string report;  // empty: no report; "-": the report on standard output, no summary
  std::string json;    // empty: no JSON; "-": JSON on standard output, no summary
  // Where the converted ground truth goes; empty: beside a report written to a file, and
  // with no such report nowhere (converted in memory).
  std::string convertedDir;
  std::int64_t maxPixels = 0;  // 0: kDefaultMaxPagePixels
  std::string overlay;      // empty: no overlay picture; else its path, in the format its name says
  int overlayWidth = 2000;  // the overlay's page at most this wide
  CocoEvalOptions cocoeval;  // --cocoeval: COCOeval's figures of --gt and --result
  bool perKind = false;      // --per-kind: the 12 figures of average precision per kind too
};

// Evaluates one page, writes the report, JSON and overlay when asked, and prints the short summary
// (or the JSON) on standard output. Returns 0; an evaluation failure throws.
int runScore(const ScoreOptions& options);

}  // namespace segscore
