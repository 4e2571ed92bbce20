// The JSON form of an evaluation's reading-order figures (evaluation/reading_order_figures.h),
// as `score --json`, summary.json and Python give them:
//
//   "readingOrder": {"groundTruth": "ReadingOrder", "result": "file order",
//     "agreement": 0.9, "pairWeight": 1.2e9, "concordantWeight": 1.08e9,
//     "tau": 0.8, "comparablePairs": 45, "concordantPairs": 40,
//     "kept": 0.75, "successors": 8, "keptSuccessors": 6}
//
// "groundTruth" and "result" say where each side's order came from ("ReadingOrder", "file
// order", or null for none); a figure that is not defined is null. In `score --json` and
// Python, a ground truth without an order adds "note" (kNoGroundTruthOrderNote), which says
// why every figure is null.
#pragma once

#include "evaluation/reading_order_figures.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace segscore {

// The note of a ground truth without a reading order.
inline constexpr const char* kNoGroundTruthOrderNote =
    "the ground truth has no ReadingOrder, so no reading-order figures (--reading-order file "
    "reads it in its file order)";

// With sources false (a dataset's row), without "groundTruth" and "result"; never "note".
nlohmann::ordered_json readingOrderToJson(const ReadingOrderFigures& figures, bool sources = true);

// The figures of such an object, its ratios computed again from its sums and counts. Throws
// std::runtime_error naming the key that is missing or of the wrong type ('"readingOrder":
// "successors" is missing').
ReadingOrderFigures readingOrderFromJson(const nlohmann::ordered_json& object);

// A figure as JSON: its value, or null when it is not defined.
nlohmann::ordered_json figureJson(const std::optional<double>& value);

// The figures' ratios again from their sums and counts: null where a sum is 0.
void completeReadingOrderRatios(ReadingOrderFigures& figures);

}  // namespace segscore
