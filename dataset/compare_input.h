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
};

// The run at path: a batch's output folder (its summary.json) or a summary.json file, with
// the settings of the journal.jsonl beside it when there is one. Throws std::runtime_error
// naming the file when it cannot be read or is not such a summary.
CompareRun loadCompareRun(const std::string& path);

// loadCompareRun on a summary's text already read (the folder gives the journal's place;
// journalText the journal's first line, empty: none).
CompareRun compareRunOf(const std::string& summaryText, const std::string& journalText,
                        const std::string& name, const std::string& folder);

}  // namespace segscore
