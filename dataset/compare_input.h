// What a comparison reads of a run: its pages with their figures, sufficient statistics and
// detections, and the settings that give the figures their meaning. Every reading of a run's
// pages for a comparison goes through loadCompareRun, so that where a run keeps them is known
// in one place.
#pragma once

#include "dataset/dataset_summary.h"

#include <string>

namespace segscore {

// A batch's output as a comparison sees it.
struct CompareRun {
  std::string name;        // the path it was given as, for messages
  std::string folder;      // its output folder: where its pages' reports and views lie
  DatasetSummary summary;  // the pages with their rows and detections, the run's settings
  // --dpi from the run's journal (0: each image's own); dpiKnown false without a journal.
  double dpi = 0;
  bool dpiKnown = false;
  // Why the pages' detections could not be read (their journal missing, say); empty when
  // they were, or when the run has no average precision.
  std::string detectionsMissing;
};

// The run at path: a batch's output folder (its summary.json) or a summary.json file, with
// its pages' detections and its --dpi from the journal beside it (summary.json holds neither;
// a summary of an earlier version holds the detections in its pages). Throws
// std::runtime_error naming the file when it cannot be read or is not such a summary, or
// when the journal is not the run's; FileReadError when the summary cannot be read at all.
CompareRun loadCompareRun(const std::string& path);

}  // namespace segscore
