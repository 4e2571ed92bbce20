// The figures that say how much of the ground truth's ink a result found and which regions it
// found, merged, split, missed or mislabelled (docs/figures.md), beside the report's 31: one
// page's and, summed over pages, a dataset's. Their ratios come from their counts by the same
// functions for a page and for a dataset's sums, so that the two stay equal to the bit.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace segscore {

// A ratio not computed or not defined.
inline constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

// A ground-truth and a result region are linked when they share at least this share of the
// smaller one's ink (--match-threshold).
inline constexpr double kDefaultMatchThreshold = 0.5;

// What region matching made of one region with ink. The ground truth's regions are missed,
// merged, split, misclassified, loose or matched; the result's false detections, merges,
// split parts, misclassified, loose or matched.
enum class MatchStatus : std::uint8_t {
  kMissed,
  kMerged,
  kSplit,
  kFalseDetection,
  kMerge,
  kSplitPart,
  kMisclassified,
  kLoose,
  kMatched,
};
inline constexpr int kMatchStatusCount = 9;

// Each side's statuses in the order they are decided (the first that holds) and listed.
inline constexpr MatchStatus kGroundTruthStatuses[] = {
    MatchStatus::kMissed,        MatchStatus::kMerged, MatchStatus::kSplit,
    MatchStatus::kMisclassified, MatchStatus::kLoose,  MatchStatus::kMatched};
inline constexpr MatchStatus kResultStatuses[] = {
    MatchStatus::kFalseDetection, MatchStatus::kMerge, MatchStatus::kSplitPart,
    MatchStatus::kMisclassified,  MatchStatus::kLoose, MatchStatus::kMatched};

// The status's name in every output: "missed", "merged", "split", "false detection",
// "merge", "split part", "misclassified", "loose", "matched".
const char* matchStatusName(MatchStatus status);

// The status named name, for reading summaries back; false when name names none.
bool matchStatusFromName(const std::string& name, MatchStatus& status);

// The ink figures of one class: the ink pixels inside the union of the ground truth's regions
// of the class, of the result's, of both (found) and of either.
struct InkClassFigures {
  std::int64_t groundTruth = 0, result = 0, found = 0, either = 0;
  // found / groundTruth, found / result, found / either, 2 found / (groundTruth + result);
  // NaN where the denominator is 0.
  double recall = kUndefined, precision = kUndefined, IoU = kUndefined, F1 = kUndefined;
};

struct InkFigures {
  InkClassFigures text, nonText;
  double meanIoU = kUndefined;  // the mean of the classes' IoU that are defined, else NaN
};

// Sets every ratio of figures from its counts.
void setInkRatios(InkFigures& figures);

// Adds the counts of page to sum (its ratios are then stale: setInkRatios).
void addInkCounts(InkFigures& sum, const InkFigures& page);

// The confusion of kinds: rows the ground truth's kinds, columns the result's, each with
// "(none)" last; a cell counts the one-to-one pairs (matched, loose, misclassified) of its
// kinds, column "(none)" each row kind's missed regions, row "(none)" each column kind's
// false detections. Every kind of a region with ink has its row or column, zeros included.
// Kinds in byte order.
struct Confusion {
  std::vector<std::string> rows, columns;
  std::vector<std::vector<std::int64_t>> cells;  // [row][column]
};
inline constexpr const char* kNoKind = "(none)";

// Adds count to the cell of the kinds (kNoKind for none), adding rows and columns as needed
// (a count of 0 only adds them).
void countConfusion(Confusion& confusion, const std::string& row, const std::string& column,
                    std::int64_t count = 1);

// Adds every cell of page to sum, its rows and columns included.
void addConfusion(Confusion& sum, const Confusion& page);

// One count and the ink (the regions' own ink, summed) of the regions of one status.
struct StatusTally {
  std::int64_t count = 0, ink = 0;
};

// The region figures of a page or a dataset.
struct RegionMatching {
  double threshold = kDefaultMatchThreshold;
  std::int64_t groundTruthRegions = 0, resultRegions = 0;  // regions with ink on each side
  StatusTally groundTruth[kMatchStatusCount], result[kMatchStatusCount];  // by MatchStatus
  // The ink of the linked ground-truth regions inside none of their linked results.
  std::int64_t partiallyMissedInk = 0;
  double IoUSum = 0;  // the IoU of every matched pair, summed in the order of the ground truth
  // matched / ground-truth regions, matched / result regions, 2 matched / (both), IoUSum /
  // matched; NaN where the denominator is 0.
  double recall = kUndefined, precision = kUndefined, F1 = kUndefined, meanIoU = kUndefined;
  Confusion confusion;
};

// The number of matched pairs.
inline std::int64_t matchedPairs(const RegionMatching& m) {
  return m.groundTruth[static_cast<int>(MatchStatus::kMatched)].count;
}

// Sets every ratio of matching from its counts.
void setMatchingRatios(RegionMatching& matching);

// Adds the counts, inks, IoU sum and confusion of page to sum (whose threshold stays; its
// ratios are then stale: setMatchingRatios).
void addMatchingCounts(RegionMatching& sum, const RegionMatching& page);

}  // namespace segscore
