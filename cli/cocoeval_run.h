// --cocoeval bbox|segm: a COCO ground truth and its results evaluated as pycocotools' COCOeval
// evaluates them, with its options (--max-detections, --iou-thresholds, --area-ranges,
// --no-categories), its 12 summary lines on standard output and the figures as JSON and CSV.
#pragma once

#include "evaluation/coco_evaluation.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

namespace segscore {

// The options as given on the command line.
struct CocoEvalOptions {
  std::string type;  // "bbox" or "segm"; empty: not this mode
  std::string maxDetections, iouThresholds, areaRanges;
  bool noCategories = false;
};

// Passes over the detections of results on image ids that groundTruth lacks (COCO's loadRes
// refuses such a file): a warning with their count on standard error; with strict, throws
// std::runtime_error with it instead. Nothing when count is 0.
void passOverUnknownImages(const std::string& results, const std::string& groundTruth,
                           std::int64_t count, bool strict);

// Adds --cocoeval and its options to command.
void addCocoEvalOptions(CLI::App& command, CocoEvalOptions& options);

// Throws UsageError '--max-detections: only with --cocoeval' when an option of the mode is given
// without --cocoeval.
void refuseCocoEvalOptions(const CocoEvalOptions& options);

// The parameters options give. Throws UsageError naming the option: '--max-detections:
// "1,10" is not 3 or more whole numbers of at least 1, separated by commas'.
CocoEvalParams cocoEvalParams(const CocoEvalOptions& options);

// What one COCOeval run writes: JSON and CSV files (empty: none; "-": standard output instead
// of the summary lines), and whether detections on unknown images fail the run.
struct CocoEvalRun {
  std::string groundTruth, results;
  std::string json, csv;
  bool strict = false;
  const std::int64_t* onlyImage = nullptr;  // evaluate this image only
};

// Reads the two files, evaluates them with params, warns of the detections on image ids the
// ground truth lacks (an error with strict) and prints the 12 lines of summarize() on
// standard output; writes the JSON and CSV files. Returns 0; a failure throws.
int runCocoEval(const CocoEvalRun& run, const CocoEvalParams& params);

}  // namespace segscore
