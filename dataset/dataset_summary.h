// The summaries of a dataset: one row per page and the two dataset rows. The dataset's rows
// are summed in dataset_totals.h, written as summary.csv and dataset.csv by summary_csv.h,
// as summary.json and read back by summary_json.h, and the summaries of shards merged into
// those of one run by summary_merge.h.
#pragma once

#include "evaluation/average_precision.h"
#include "evaluation/baseline_evaluation.h"
#include "evaluation/match_figures.h"
#include "evaluation/reading_order_figures.h"
#include "regionfiles/unread_reasons.h"
#include "regions/summary_figures.h"

#include <optional>
#include <string>
#include <vector>

namespace segscore {

// One page of a dataset and what its evaluation gave.
struct PageRow {
  int position = 0;                        // 1-based position in the whole list
  std::string image, groundTruth, result;  // the names as the list or the folders give them
  std::string report;                      // the report's file name in the output folder
  std::string htmlPage;  // its page of the HTML report in the output folder; empty: none
  std::string error;     // non-empty: the page failed and has no figures
  SummaryFigures figures;
  int gtTextRegions = 0;              // ground-truth text regions that were scored
  int gtNonTextRegions = 0;           // ground-truth non-text regions that were scored
  std::vector<std::string> warnings;  // the evaluation's warnings ("<file>: ...")
  InkFigures ink;                     // region matching's figures (evaluation/match_figures.h)
  RegionMatching matching;
  bool matchingKnown = true;  // false for a page read from a summary made without them
  // The elements of each side's file that were not read, by reason.
  std::vector<UnreadGroup> unreadGroundTruth, unreadResult;
  // Average precision's figures and the detections a dataset pools; none for a page read from
  // a summary made without them.
  std::optional<AveragePrecision> averagePrecision;
  // The reading-order figures (evaluation/reading_order_figures.h); none for a page read from
  // a summary made without them.
  std::optional<ReadingOrderFigures> readingOrder;
  // At the level of baselines, the page's baseline figures instead of all the above
  // (dataset/baseline_summary.h).
  std::optional<BaselinePageTotals> baselines;
};

// The pages of a list, or of one shard of it, in list order.
struct DatasetSummary {
  int listPages = 0;        // pages of the whole list
  std::string listDigest;   // listDigest() of the whole list; empty in summaries made before it
  std::string shard;        // "K/N" for one shard of several, empty otherwise
  std::string classes;      // the class rules in force (describeClassRules), empty: the defaults
  std::string level;        // "lines" or "words" (--level); empty: regions
  bool incomplete = false;  // interrupted: pages holds only the pages that were finished
  double matchThreshold = kDefaultMatchThreshold;  // region matching's link threshold
  // What average precision measures IoU on (--area); none in a summary made without it.
  std::optional<APArea> apArea = APArea::kInk;
  // A ground truth without a ReadingOrder was read in its file order (--reading-order file).
  bool groundTruthFileOrder = false;
  // At the level of baselines: --baseline-tolerance ("auto", "10..30") and
  // --baseline-threshold (0: none).
  std::string baselineTolerance;
  double baselineThreshold = 0;
  std::vector<PageRow> pages;
  // The dataset's average precision when it was made apart from pages, which then hold no
  // detections: pooled as a batch's pages came (DetectionPool), from the journals of a merge's
  // shards, or read back from summary.json. None: pooled from pages.
  std::optional<AveragePrecision> averagePrecision;
  std::string apCategories;  // with averagePrecision, its categories (apCategoriesText)
};

}  // namespace segscore
