// The evaluation of a page's text-line baselines (--level baselines): both files' baselines
// read (regionfiles/baseline_file.h) and scored (measures/baseline_metric.h), with the counts
// of lines that reach a threshold; and a dataset's figures from its pages'.
#pragma once

#include "measures/baseline_metric.h"
#include "regionfiles/baseline_file.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace segscore {

// How baselines are scored: at which tolerances, and the threshold a line's precision or
// recall is counted against (0: none).
struct BaselineSettings {
  BaselineTolerance tolerance;
  double threshold = 0;
};

// The tolerance named text: "auto" (each line's own) or "MIN..MAX", whole numbers with
// 0 <= MIN <= MAX; nullopt for any other text.
std::optional<BaselineTolerance> parseBaselineTolerance(std::string_view text);

// The tolerance's name as parseBaselineTolerance reads it: "auto", "10..30".
std::string baselineToleranceName(const BaselineTolerance& tolerance);

struct BaselineEvaluation {
  BaselinePageFigures figures;
  BaselineFile groundTruth, result;  // the lines scored, with their ids and the files' formats
  BaselineSettings settings;
  // Lines whose precision (result) or recall (ground truth) reaches the threshold, and those
  // that do not; all 0 without a threshold.
  int resultReaching = 0, resultFalling = 0, groundTruthReaching = 0, groundTruthFalling = 0;
  // The files' warnings, the ground truth's first ("<file>: ...").
  std::vector<std::string> warnings;
};

// Reads both files' baselines and scores them. Throws std::runtime_error naming the file and
// the place for a file that does not read (baseline_file.h) and for a ground-truth line too
// long to be given its own tolerance ('gt.xml: TextLine 2 (id "l2"): the baseline spans more
// than 100000 pixels, and its neighbours' tolerance is not defined').
BaselineEvaluation evaluateBaselines(const std::string& groundTruthPath,
                                     const std::string& resultPath,
                                     const BaselineSettings& settings);

// As evaluateBaselines for files already read; groundTruthName names the ground truth in a
// message.
BaselineEvaluation scoreBaselineFiles(BaselineFile groundTruth, BaselineFile result,
                                      const BaselineSettings& settings,
                                      const std::string& groundTruthName);

// What a dataset keeps of a page's baseline evaluation: its figures, its line counts and
// the sums of its lines' figures.
struct BaselinePageTotals {
  double precision = 0, recall = 0, F1 = 0;
  int groundTruthLines = 0, resultLines = 0;
  double linePrecisionSum = 0, lineRecallSum = 0;  // summed in line order
  int resultReaching = 0, resultFalling = 0, groundTruthReaching = 0, groundTruthFalling = 0;
  bool reachingCounted = false;  // the counts above were made (a threshold was given)
};

// The page's totals.
BaselinePageTotals totalsOf(const BaselineEvaluation& page);

// A dataset's baseline figures, gathered page by page (in list order).
struct BaselineDataset {
  int pages = 0;
  BaselinePageTotals sums;  // every member summed over the pages

  void add(const BaselinePageTotals& page);
  // The means of the pages' precision and recall (0 without pages, as the scheme prints
  // them) and F1 from those means.
  double meanPrecision() const;
  double meanRecall() const;
  double meanF1() const;
  // Over every line of the dataset alike: the mean precision of all result lines and the
  // mean recall of all ground-truth lines (1 where no page has such lines, as a page's
  // figures are; 0 without pages), and F1 from them.
  double microPrecision() const;
  double microRecall() const;
  double microF1() const;
};

}  // namespace segscore
