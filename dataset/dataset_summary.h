// The summaries of a dataset: one row per page and the two dataset rows, written as
// summary.csv and summary.json, and read back from summary.json so that the summaries of
// shards merge into those of one run.
//
// summary.json:
//
//   {
//     "listPages": 9,              pages of the whole list (all shards)
//     "listDigest": "9f3a...",     which list: 16 hex digits (cli/list_digest.h)
//     "shard": "2/3",              only in the summary of one shard
//     "classes": "text: ...",      only when class rules were given (--classes, --nested)
//     "level": "lines",            only at a level other than regions (--level)
//     "incomplete": true,          only when the run was interrupted before every page
//     "evaluatedPages": 2, "failedPages": 1,
//     "matchThreshold": 0.5,       region matching's link threshold (--match-threshold)
//     "micro": {"pages": 2, "figures": {"TPG": ..., ...31 figures},
//               "inkFigures": {...}, "regionMatching": {...}},   the sums (outputs/match_json.h)
//     "macro": {"pages": 2, "figures": {"avgBPRText": ..., ...10 ratios},
//               "pagesCounted": {"avgBPRText": 2, ...},
//               "inkFigures": {"text": {"recall": ..., "precision": ..., "IoU": ..., "F1": ...},
//                              "non-text": {...}, "meanIoU": ...},
//               "regionMatching": {"recall": ..., "precision": ..., "F1": ..., "meanIoU": ...},
//               "matchingPagesCounted": {"inkFigures": {...}, "regionMatching": {...}}},
//     "notRead": {"groundTruth": [{"elements": {"GraphicRegion": 9}, "reason": ...,
//                                  "readWith": ..., "pages": 3}, ...],   the pages' notes
//                 "result": [...]},                                      summed, when any
//     "pages": [{"position": 2, "image": ..., "groundTruth": ..., "result": ...,
//                "report": "0002-page02.xml", "gtTextRegions": 12, "gtNonTextRegions": 3,
//                "figures": {...31 figures},
//                "warnings": ["result/page02.xml: no result region is read"],  only when any
//                "inkFigures": {...}, "regionMatching": {...},
//                "notRead": {"groundTruth": [{"elements": {"GraphicRegion": 2},   only when
//                              "reason": "PAGE reads only TextRegion and ...",  any side has
//                              "readWith": "--classes page-all"}, ...],       elements not
//                            "result": [...]},                                read
//                "averagePrecision": {...the page's, with "detections"}},   outputs/ap_json.h
//               {"position": 5, ..., "error": "gt/page05.xml: ..."}, ...],
//     "averagePrecision": {"area": "ink", ...}   the pages' detections pooled (outputs/ap_json.h)
//   }
//
// A "notRead" group's "readWith" is the option that would read its elements (null when none
// does); its side is left out when it has none (regionfiles/unread_reasons.h).
//
// NaN is null in JSON and an empty cell in CSV.
#pragma once

#include "evaluation/average_precision.h"
#include "evaluation/match_figures.h"
#include "regionfiles/unread_reasons.h"
#include "regions/summary_figures.h"

#include <nlohmann/json_fwd.hpp>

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
  std::vector<PageRow> pages;
};

// The dataset's average precision: the detections of the pages that did not fail pooled, as
// COCO pools its images (evaluation/average_precision.h), measured on area; byKind when every
// such page's categories are kinds.
AveragePrecision datasetAveragePrecision(const std::vector<PageRow>& pages, APArea area);

// The pages' categories (apCategoriesName), or kMixedCategories when they differ
// (outputs/ap_json.h).
std::string apCategoriesText(const std::vector<PageRow>& pages);

// The dataset's micro row over the pages that did not fail: every count summed in list
// order, precision, recall, accuracy and F1 recomputed from the sums as one page computes
// them, and avgBPR as the mean coverage over all scored ground-truth regions of its class
// (each page's mean weighted by its region count; NaN when there is none).
SummaryFigures microFigures(const std::vector<PageRow>& pages);

// The elements not read on one side of a dataset's pages that did not fail: each reason's
// elements summed over the pages (addUnread, in list order), and the pages that have any.
struct UnreadTotals {
  std::vector<UnreadGroup> groups;
  std::vector<int> pages;  // parallel to groups
};
UnreadTotals unreadTotals(const std::vector<PageRow>& pages,
                          std::vector<UnreadGroup> PageRow::*side);

// The macro row: for each of the ten ratio figures, the mean over the pages that did not
// fail and where it is not NaN (summed in list order), with the number of those pages. A
// figure no page has is NaN with count 0. Counts are not averaged: their entries stay 0.
struct MacroFigures {
  SummaryFigures figures;
  std::vector<int> pagesCounted;  // parallel to kSummaryFigureFields; 0 for counts
};
MacroFigures macroFigures(const std::vector<PageRow>& pages);

// The dataset's ink figures and region matching over the pages that did not fail: counts,
// inks, IoU sums and the confusion of kinds summed in list order, the ratios computed from the
// sums as one page computes its own (the mean IoU is over every matched pair of the dataset).
struct MatchingTotals {
  InkFigures ink;
  RegionMatching matching;
};
MatchingTotals microMatching(const std::vector<PageRow>& pages, double threshold);

// Each ratio of the ink figures and of region matching as the mean over the pages that did
// not fail where it is defined (summed in list order), NaN when no page has it; and in the
// same places of the second pair, the number of those pages.
struct MacroMatching {
  InkFigures ink, inkPages;
  RegionMatching matching, matchingPages;
};
MacroMatching macroMatching(const std::vector<PageRow>& pages);

// summary.csv: the header "position,image,groundTruth,result,report,TPG,...,F1Block,error",
// then one line per page (its position in the whole list, the names, its report's file name
// in the output folder, empty when it failed). Numbers in the shortest text that reads back
// to the same double ("1520", "0.75"); NaN and a failed page's figures empty. Fields holding
// a comma, quote or line break are quoted with doubled quotes. Lines end in "\n". After
// "error" come region matching's columns (kMatchingColumns in dataset_summary.cc): the ink
// figures' ratios, the region figures and each side's status counts; at a level other than
// the regions, last, "level" ("lines" on every row).
std::string summaryCsv(const DatasetSummary& summary);

// dataset.csv: the header "row,pages,TPG,...,F1Block", then the micro row ("micro", the
// pages evaluated, 31 figures) and the macro row ("macro", the same count, the ten ratio
// figures; the counts, which are not averaged, empty), each followed by region matching's
// columns as in summaryCsv (the macro row's counts empty) and its "level" column when it has
// one. Numbers as in summaryCsv.
std::string datasetCsv(const DatasetSummary& summary);

// summary.json as above, indented by two, ending in a newline.
std::string summaryJson(const DatasetSummary& summary);

// One page's object in summary.json's "pages".
nlohmann::ordered_json pageRowJson(const PageRow& page);

// The page of such an object. Throws std::runtime_error naming the field when one is missing,
// of the wrong type or out of range (position 1..listPages, region counts >= 0, all ints). A
// page of a summary or journal written without region matching has none of its figures:
// matchingKnown is then false.
PageRow pageRowFromJson(const nlohmann::ordered_json& object, int listPages);

// Reads a summary.json back. Throws std::runtime_error naming sourceName when the text is
// not JSON or not such a summary, or when a number does not fit its field ("listPages" at
// least 1, as pageRowFromJson for the pages).
DatasetSummary parseSummaryJson(const std::string& text, const std::string& sourceName);

// Combines the summaries of the shards of one list into the summary one run over the whole
// list gives: the pages ordered by position, no shard. Throws std::runtime_error when the
// summaries come from lists of different lengths, digests, class rules or match thresholds,
// one is incomplete or made without region matching, they share a page, or leave one out.
DatasetSummary mergeSummaries(std::vector<DatasetSummary> shards,
                              const std::vector<std::string>& sourceNames);

// The shortest text that reads back to value ("1520", "0.6666666666666666"); NaN empty.
std::string formatCsvNumber(double value);

}  // namespace segscore
