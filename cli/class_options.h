// The options that say how both sides of an evaluation are read and matched: --classes,
// --classes-file, --nested, --dpi, --strict, --match-threshold, --max-shared-pairs, --level,
// --area, --max-input-size and --reading-order,
// shared by score and batch.
#pragma once

#include "evaluation/page_evaluation.h"

#include <string>
#include <vector>

namespace segscore {

struct ReadingOptions {
  std::string classes;      // rules text (class_rules.h); empty: none given
  std::string classesFile;  // a file of rules, one a line, '#' starting a comment
  bool nested = false;
  double dpi = 0;       // 0: the resolution the image file records
  bool strict = false;  // warnings that the figures mean nothing fail the page
  double matchThreshold = kDefaultMatchThreshold;        // region matching's link threshold
  std::int64_t maxSharedPairs = kDefaultMaxSharedPairs;  // a page's most pairs of meeting boxes
  std::string level = "regions";                         // regions, lines, words or baselines
  std::string baselineTolerance = "auto";  // at the level of baselines: auto or MIN..MAX
  double baselineThreshold = 0;            // 0: no line counted against a threshold
  std::string cocoImage;     // the image of a COCO file (score --coco-image); empty: its only one
  std::string area = "ink";  // what average precision measures IoU on: "ink" or "outline"
  std::string maxInputSize;  // the largest input file read whole ("512M"); empty: the budget's
  // The order of a ground truth without a ReadingOrder: "none" or "file" (its file order).
  std::string readingOrder = "none";
};

// The evaluation options of the command-line options; a UTF-8 byte-order mark at the start of
// the rules file is skipped. Throws UsageError for rules that do not
// parse ('--classes: two rules for "TextRegion"', '<file>: line 3: ...') or a rules file that
// cannot be read.
EvaluationOptions makeEvaluationOptions(const ReadingOptions& options);

// The files these options make a run read, for refuseOutputCollisions: the class rules file of
// --classes-file, when given.
std::vector<RunFile> readingInputs(const ReadingOptions& options);

}  // namespace segscore
