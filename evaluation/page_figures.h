// The 31 figures of an evaluation, computed from what the sweep of the page measured of the
// surviving regions of both sides: ink totals, per-class region segmentation measures from
// the shared ink, pixel tallies, block overlap counts and the ratios of both levels.
#pragma once

#include "evaluation/scored_side.h"
#include "measures/overlap_matrix.h"
#include "regions/summary_figures.h"

namespace segscore {

// What derives from the ink one class's ground-truth regions share with its result regions
// (PageComparison's textShared or nonTextShared).
struct ClassMeasures {
  CountList inkCounts;            // ink pixels per ground-truth region
  CountList gtOverlapCounts;      // per ground-truth region, result regions sharing ink
  CountList resultOverlapCounts;  // per result region, ground-truth regions sharing ink
  RatioList coverage;             // per ground-truth region, share of its ink in result regions
};

// Everything the figures were computed from, for the per-region account.
struct FigureDetails {
  ClassMeasures text, nonText;
  SummaryFigures figures;
};

// The figures of the page's ground truth scored against its result. A class without
// ground-truth regions makes every result region of that class a false alarm.
FigureDetails computeSummaryFigures(const ScoredPage& page);

}  // namespace segscore
