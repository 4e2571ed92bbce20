// The 31 figures of an evaluation, computed from the pruned region lists of both sides:
// ink totals, per-class region segmentation measures from the overlap matrices, pixel
// tallies, block overlap counts and the ratios of both levels.
#pragma once

#include "evaluation/scored_side.h"

#include "measures/overlap_matrix.h"
#include "regions/summary_figures.h"

#include <opencv2/core.hpp>

// The overlap matrix of one class (rows: ground truth, columns: result) and what derives
// from it.
struct ClassMeasures {
  OverlapMatrix overlaps;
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

// The figures of groundTruth scored against result on page (whose size bounds the
// painted outlines). A class without ground-truth regions makes every result region of
// that class a false alarm.
FigureDetails computeSummaryFigures(const ScoredSide& groundTruth, const ScoredSide& result,
                                    const cv::Mat& page);
