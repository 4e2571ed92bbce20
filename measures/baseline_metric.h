// The baseline figures of a page, after the cBAD competitions' evaluation scheme: each
// polyline resampled to points about five pixels apart, each ground-truth line given a
// tolerance (from the distance to its neighbours, or fixed), every point scored by its L1
// distance to the other side (1 within the tolerance, falling to 0 at three times it), a
// result line's precision against the one ground-truth line it is paired with (greedy,
// one to one), a ground-truth line's recall against all the result's points.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace segscore {

// A baseline: its points in file order, x = column, y = row.
using Polyline = std::vector<cv::Point>;

// The tolerances a page is scored at: each ground-truth line's own (fixed false), or every
// integer from min to max, the figures averaged over them.
struct BaselineTolerance {
  bool fixed = false;
  int min = 0, max = 0;  // REQUIRES when fixed: 0 <= min <= max
};

// The line resampled as the scheme does: rasterised segment by segment (halves rounded up),
// then thinned to max(20, (n - 1) / 5 + 1) points when it has more than 20. Empty for a line
// whose extent exceeds 100000 pixels along x or y, and for a line of fewer than two points.
Polyline resampleBaseline(const Polyline& line);

// The tolerance of each ground-truth line (resampled) from its neighbours: a quarter of the
// distance across to the nearest other line within 250 pixels that overlaps it along its
// direction, capped at the mean of those distances (250 when no line has a neighbour).
// REQUIRES: no line empty.
std::vector<double> neighbourTolerances(const std::vector<Polyline>& lines);

// The score of a point at L1 distance d from the other side under tolerance t: 1 up to t,
// falling linearly to 0 at 3t.
double pointScore(double d, double t);

// The figures of one page.
struct BaselinePageFigures {
  double precision = 0, recall = 0, F1 = 0;
  int tolerances = 0;  // how many tolerances the figures average (K)
  // Per ground-truth line: its recall and its tolerance (in the fixed mode the mean of the
  // tolerances), each averaged over the tolerances as fl(v_k / K) summed in order.
  std::vector<double> groundTruthRecall, groundTruthTolerance;
  // Per result line: its precision, and the ground-truth line it is paired with at the
  // first tolerance (-1: none).
  std::vector<double> resultPrecision;
  std::vector<int> resultPair;
};

// The figures of a page whose ground truth has groundTruth's lines and whose result has
// result's, both in file order. A side without lines gives the table's figures (both
// empty: all 1; no result: precision 1, recall 0; no ground truth: precision 0, recall 1).
// Throws std::invalid_argument naming the ground-truth line ("line 3 spans more than 100000
// pixels") when a resampled ground-truth line is empty and the tolerances are the lines'
// own, for which no tolerance is defined.
BaselinePageFigures scoreBaselines(const std::vector<Polyline>& groundTruth,
                                   const std::vector<Polyline>& result,
                                   const BaselineTolerance& tolerance);

// F1 of precision and recall: 0 when both are 0, NaN when either is.
double baselineF1(double precision, double recall);

}  // namespace segscore
