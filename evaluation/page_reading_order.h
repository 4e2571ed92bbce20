// The reading orders of an evaluation's two sides and their figures from region matching's
// accounts (reading_order_figures.h).
#pragma once

#include "evaluation/page_evaluation.h"
#include "evaluation/reading_order_figures.h"
#include "evaluation/region_accounts.h"
#include "regionfiles/region_file.h"

#include <vector>

namespace segscore {

// The order a side is read in: its file's ReadingOrder; else its file order for a result, and
// for a ground truth when groundTruthFileOrder (--reading-order file); none for COCO, which
// has no order, and for a ground truth otherwise.
// regions: the side's regions, which the file holds unless they were given in memory.
ReadingOrder sideReadingOrder(const RegionFile& file, std::size_t regions, RegionSide side,
                              bool groundTruthFileOrder);

// The 0-based position of the region of the other side that a matched region is matched with;
// -1 for a region that is not matched.
int matchedCounterpart(const RegionAccount& account);

// The figures of the two orders over the links and the matched regions of the accounts.
// REQUIRES: the accounts of one evaluation, one per region of each side, in file order.
ReadingOrderFigures accountReadingOrder(const ReadingOrder& groundTruthOrder,
                                        const ReadingOrder& resultOrder,
                                        const std::vector<RegionAccount>& groundTruth,
                                        const std::vector<RegionAccount>& result);

// Sets the evaluation's two reading orders (sideReadingOrder, of as many regions as it has
// accounts) and their figures from its accounts.
void addReadingOrder(PageEvaluation& evaluation, const RegionFile& groundTruth,
                     const RegionFile& result, bool groundTruthFileOrder);

}  // namespace segscore
