// segscore score --level baselines: one page's text-line baselines scored, the summary (or
// the JSON) on standard output; no image is needed.
#pragma once

#include "cli/class_options.h"
#include "cli/score_command.h"
#include "evaluation/baseline_evaluation.h"

#include <string>

namespace segscore {

// The baseline settings of the options (--baseline-tolerance, --baseline-threshold). Throws
// UsageError for a tolerance that is neither "auto" nor MIN..MAX.
BaselineSettings makeBaselineSettings(const ReadingOptions& options);

// The summary's lines of a page's baseline figures:
//   baselines    F1 0.9  recall 0.88  precision 0.93
//     of 31 ground-truth lines, 30 result lines; tolerance auto
//     threshold 0.7: 27 of 30 result lines and 25 of 31 ground-truth lines reach it
std::string baselineSummary(const BaselineEvaluation& evaluation);

// Evaluates the page's baselines and writes the JSON and the overlay (over --image when
// given) when asked. Returns 0; throws UsageError for an option this level has no use for
// (--report, --converted-dir, --coco-image) and std::exception for a failed evaluation.
int runBaselineScore(const ScoreOptions& options);

}  // namespace segscore
