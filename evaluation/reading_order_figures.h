// Whether a result reads the page in the ground truth's order: three figures over the two
// sides' reading orders (regionfiles/reading_order.h) and region matching's links and matched
// regions (docs/figures.md). Two regions of a side are comparable when both are in its order
// and their lowest common group is ordered; then one precedes the other when its branch comes
// first there. No figure depends on the order of regions in the files except through the
// reading orders.
#pragma once

#include "regionfiles/reading_order.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace segscore {

// A link of region matching between ground-truth region gt and result region result (0-based
// file positions), weighted by the ink they share.
struct OrderLink {
  int gt = 0;
  int result = 0;
  std::int64_t weight = 0;
};

struct ReadingOrderFigures {
  // Where each side's order came from; kNone on either side leaves every figure null.
  OrderSource groundTruth = OrderSource::kNone, result = OrderSource::kNone;
  // Ink-weighted order agreement: over the pairs of links with distinct ground-truth and
  // distinct result regions, comparable on both sides, the share of the weight (the product of
  // the two links' shared ink) of those read in the same order on both; null without a pair.
  std::optional<double> agreement;
  double pairWeight = 0, concordantWeight = 0;
  // Kendall's tau over the pairs of matched regions comparable on both sides.
  std::optional<double> tau;
  std::int64_t comparablePairs = 0, concordantPairs = 0;
  // Order kept: the share of the matched ground-truth regions with a successor whose
  // counterpart is directly followed by the successor's counterpart in the result.
  std::optional<double> kept;
  std::int64_t successors = 0, keptSuccessors = 0;
};

// The figures of the two orders. links: every link counted (each pair of positions once);
// matched: the pairs (ground-truth, result position) of matched regions. Either order of
// source kNone gives null figures and zero counts. Runs in O(L log L) for L links on orders
// without unordered groups, and O(L u_g u_r log L) with u the most unordered groups above a
// region of a side, plus 1, times 3.
// REQUIRES: positions below gtRegions and resultRegions; each order's members name those.
ReadingOrderFigures computeReadingOrderFigures(const ReadingOrder& gtOrder, std::size_t gtRegions,
                                               const ReadingOrder& resultOrder,
                                               std::size_t resultRegions,
                                               const std::vector<OrderLink>& links,
                                               const std::vector<std::pair<int, int>>& matched);

}  // namespace segscore
