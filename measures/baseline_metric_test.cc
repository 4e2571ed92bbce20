/*
 * Tests the page figures in two ways: against values worked out by hand, and against a slow second
 * version of the scheme written out further down. In the random test both versions get the same
 * lines, but the plain one takes them already resampled by resampleBaseline, so the resampling
 * itself is checked only by the hand-made cases. From there plainDirection feeds plainTolerances,
 * and its tolerances go into plainPage. Tolerances and page figures are compared there for exact
 * equality, so the order of the plain arithmetic matters, not only its formulas.
 */
#include "measures/baseline_metric.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace segscore {
namespace {

// EXPECT_EQ cannot take a bare braced list, which is not an expression and would be split at its
// commas. The call gives the points a type and puts them inside parentheses.
Polyline line(std::initializer_list<cv::Point> points) { return Polyline(points); }

// A horizontal baseline from x0 to x1 at height y.
Polyline horizontal(int x0, int x1, int y) { return {{x0, y}, {x1, y}}; }

// Both ends count: (0, 2) averages the three tolerances 0, 1 and 2, while (5, 5) scores at 5
// alone.
BaselineTolerance fixedTolerance(int min, int max) { return {true, min, max}; }

// The lines come in by value, so the caller's list stays as it was and one truth can serve several
// cases. A positive dy moves them down the page, since y is the row.
std::vector<Polyline> shifted(std::vector<Polyline> lines, int dy) {
  for (Polyline& l : lines)
    for (cv::Point& p : l) p.y += dy;
  return lines;
}

TEST(ResampleBaseline, RasterisesAndThinsAsTheSchemeDoes) {
  // Short lines keep every rasterised point; rounding is half up.
  EXPECT_EQ(resampleBaseline(line({{0, 0}, {4, 0}})),
            line({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));
  EXPECT_EQ(resampleBaseline(line({{0, 0}, {4, 2}})),
            line({{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));  // 0.5 -> 1, 1.5 -> 2
  EXPECT_EQ(resampleBaseline(line({{0, 0}, {4, -2}})),
            line({{0, 0}, {1, 0}, {2, -1}, {3, -1}, {4, -2}}));  // -0.5 -> 0, -1.5 -> -1
  EXPECT_EQ(resampleBaseline(line({{0, 0}, {1, 3}})),
            line({{0, 0}, {0, 1}, {1, 2}, {1, 3}}));  // steep: x = rhu(1/3), rhu(2/3)
  // Repeated points add nothing but the last.
  EXPECT_EQ(resampleBaseline(line({{0, 0}, {0, 0}, {2, 0}, {2, 0}})),
            line({{0, 0}, {1, 0}, {2, 0}}));
  EXPECT_EQ(resampleBaseline(line({{0, 0}, {2, 0}, {2, 0}, {3, 0}})),
            line({{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  // Two equal points still make a line, of one resampled point, while a single point makes none.
  EXPECT_EQ(resampleBaseline(line({{5, 5}, {5, 5}})), line({{5, 5}}));
  EXPECT_TRUE(resampleBaseline(line({{5, 5}})).empty());
  EXPECT_TRUE(resampleBaseline(horizontal(0, 100001, 0)).empty());
  // An extent of exactly 100000 is still accepted: 100001 rasterised points thin to 100000 / 5 + 1
  // = 20001.
  EXPECT_EQ(resampleBaseline(horizontal(0, 100000, 0)).size(), 20001u);
  // 21 rasterised points: thinned to 20, at floor(i * 20 / 19).
  const Polyline thinned = resampleBaseline(horizontal(0, 20, 0));
  // The count is 20 and not 20 / 5 + 1 = 5, because thinning never goes below 20 points. The one
  // point lost is x = 19: index 18 gives floor(18.9) = 18 and index 19 gives 20.
  ASSERT_EQ(thinned.size(), 20u);
  EXPECT_EQ(thinned[1].x, 1);
  EXPECT_EQ(thinned[18].x, 18);
  EXPECT_EQ(thinned[19].x, 20);
  // 463 points: the double product 46 * (462 / 92) is 230.99999999999997, index 230.
  const Polyline long463 = resampleBaseline(horizontal(0, 462, 0));
  // 462 / 5 + 1 = 93 points. The exact product at index 46 is 231, so this pins the rounding of
  // the double arithmetic: multiplying before dividing would give 231.
  ASSERT_EQ(long463.size(), 93u);
  EXPECT_EQ(long463[46].x, 230);
  EXPECT_EQ(long463[47].x, 236);
}

// Between t and 3t the score is (3t - d) / 2t, so d = 20 at t = 10 gives 10 / 20. At t = 0 that
// would be 0 / 0 for d = 0, yet the score must be 1 there and 0 for a distance of 1. An infinite
// distance is what a side without points gives.
TEST(PointScore, FallsFromOneAtTToZeroAtThreeT) {
  EXPECT_EQ(pointScore(0, 0), 1);
  EXPECT_EQ(pointScore(1, 0), 0);
  EXPECT_EQ(pointScore(10, 10), 1);
  EXPECT_EQ(pointScore(20, 10), 0.5);
  EXPECT_EQ(pointScore(30, 10), 0);
  EXPECT_EQ(pointScore(std::numeric_limits<double>::infinity(), 10), 0);
}

TEST(NeighbourTolerances, QuarterOfTheGapCappedAtTheMean) {
  // Lines 100 apart: each gap 100, tolerance 25; a line alone: 0.25 * 250.
  EXPECT_EQ(neighbourTolerances({resampleBaseline(horizontal(0, 100, 0)),
                                 resampleBaseline(horizontal(0, 100, 100)),
                                 resampleBaseline(horizontal(0, 100, 200))}),
            (std::vector<double>{25, 25, 25}));
  EXPECT_EQ(neighbourTolerances({resampleBaseline(horizontal(0, 100, 0))}),
            (std::vector<double>{62.5}));
  // Gaps 40 and 40 and 160: the mean of (40, 40, 160) is 80; the far line is capped at 80.
  EXPECT_EQ(neighbourTolerances({resampleBaseline(horizontal(0, 100, 0)),
                                 resampleBaseline(horizontal(0, 100, 40)),
                                 resampleBaseline(horizontal(0, 100, 200))}),
            (std::vector<double>{10, 10, 20}));
  // Side by side on one height: no overlap along the direction, no neighbours. An exact
  // duplicate gives a gap of 0, which counts as none.
  EXPECT_EQ(neighbourTolerances({resampleBaseline(horizontal(0, 40, 0)),
                                 resampleBaseline(horizontal(60, 100, 0))}),
            (std::vector<double>{62.5, 62.5}));
  EXPECT_EQ(neighbourTolerances({resampleBaseline(horizontal(0, 40, 0)),
                                 resampleBaseline(horizontal(0, 40, 0))}),
            (std::vector<double>{62.5, 62.5}));
  // 300 apart: beyond 250.
  EXPECT_EQ(neighbourTolerances({resampleBaseline(horizontal(0, 100, 0)),
                                 resampleBaseline(horizontal(0, 100, 300))}),
            (std::vector<double>{62.5, 62.5}));
}

// One row of the table below. A NaN among the expected figures means that the actual figure must
// be NaN too.
struct PageCase {
  std::string name;
  std::vector<Polyline> groundTruth, result;
  BaselineTolerance tolerance;
  double precision, recall, F1;
};

TEST(ScoreBaselines, HandComputedPages) {
  // Each line has 101 rasterised points, thinned to 21 that lie five pixels apart.
  const std::vector<Polyline> three = {horizontal(0, 100, 0), horizontal(0, 100, 100),
                                       horizontal(0, 100, 200)};  // tolerance 25 each
  const BaselineTolerance own;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // In the merged case the result line could also pair with the right-hand line, but that scores
  // only 12.9 / 20, so the greedy choice takes the left one at 13.5 / 20. Recall stays 1 there,
  // because it looks at all the result's points and not at the pairs.
  const std::vector<PageCase> cases = {
      {"identical", three, three, own, 1, 1, 1},
      {"shifted by 3", three, shifted(three, 3), own, 1, 1, 1},
      {"shifted by 10", three, shifted(three, 10), own, 1, 1, 1},
      // d = 30 with t = 25: (75 - 30) / 50.
      {"shifted by 30", three, shifted(three, 30), own, 0.9, 0.9, 0.9},
      {"reversed points", three,
       {line({{100, 0}, {0, 0}}), line({{100, 100}, {0, 100}}), line({{100, 200}, {0, 200}})},
       own, 1, 1, 1},
      // The halves both lie on the first line; only one is paired with it.
      {"split in halves", three,
       {horizontal(0, 50, 0), horizontal(51, 100, 0), three[1], three[2]}, own, 0.75, 1,
       2 * 0.75 / 1.75},
      {"dropped line", three, {three[0], three[2]}, own, 1, 2.0 / 3, 0.8},
      {"extra line", three, {three[0], three[1], three[2], horizontal(0, 100, 400)}, own, 0.75,
       1, 2 * 0.75 / 1.75},
      // Two lines of 11 points each, merged into one of 31 points thinned to 20 (x = 0, 1,
      // 3, 4, 6, 7, 9, 11, 12, 14, 15, 17, 18, 20, 22, 23, 25, 26, 28, 30); t = 5. Against
      // the left line: 11 points within 5, then 0.8, 0.7, 0.5, 0.3, 0.2: 13.5 / 20.
      {"merged neighbours", {horizontal(0, 10, 0), horizontal(20, 30, 0)}, {horizontal(0, 30, 0)},
       fixedTolerance(5, 5), 0.675, 1, 2 * 0.675 / 1.675},
      // Five points 2 below: t = 1 gives (3 - 2) / 2 each.
      {"two-point lines", {horizontal(0, 4, 0)}, {horizontal(0, 4, 2)}, fixedTolerance(1, 1), 0.5,
       0.5, 0.5},
      // t = 0, 1, 2: 0, 0.5 and 1, averaged.
      {"fixed tolerances", {horizontal(0, 4, 0)}, {horizontal(0, 4, 2)}, fixedTolerance(0, 2), 0.5,
       0.5, 0.5},
      // A line of one point repeated: a single resampled point, exactly on the truth; the
      // truth's points 0, 1, 0, 1, 2 from it score 1, 1, 1, 0.5, 0.5 at t = 1.
      {"one-point line", {horizontal(0, 4, 0)}, {line({{2, 0}, {2, 0}})}, fixedTolerance(1, 1), 1,
       0.8, 1.6 / 1.8},
      {"empty ground truth", {}, three, own, 0, 1, 0},
      {"empty result", three, {}, own, 1, 0, 0},
      {"both empty", {}, {}, own, 1, 1, 1},
      // An oversized result line has no points: precision 0. An oversized ground-truth line in
      // the fixed mode gives a recall of 0 / 0.
      {"oversized result", {horizontal(0, 4, 0)}, {horizontal(0, 200000, 0)}, fixedTolerance(1, 1),
       0, 0, 0},
      {"oversized ground truth", {horizontal(0, 200000, 0)}, {horizontal(0, 4, 0)},
       fixedTolerance(1, 1), 0, nan, nan},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const BaselinePageFigures f = scoreBaselines(c.groundTruth, c.result, c.tolerance);
    // NaN compares unequal to everything, itself included, so it needs its own branch. A NaN where
    // a number is expected still fails, as the comparison with 1e-12 is then false.
    const auto near = [](double actual, double expected) {
      if (std::isnan(expected)) return std::isnan(actual);
      return std::abs(actual - expected) < 1e-12;
    };
    EXPECT_PRED2(near, f.precision, c.precision);
    EXPECT_PRED2(near, f.recall, c.recall);
    EXPECT_PRED2(near, f.F1, c.F1);
  }
}

// The result lines are given out of order, so an index mixed up between result and truth shows in
// the pairs. The first lies 30 below the second truth line, which at tolerance 25 scores (75 - 30)
// / 50 = 0.9.
TEST(ScoreBaselines, PerLineFiguresAndPairs) {
  const std::vector<Polyline> truth = {horizontal(0, 100, 0), horizontal(0, 100, 100)};
  const BaselinePageFigures f =
      scoreBaselines(truth, {horizontal(0, 100, 130), horizontal(0, 50, 0), horizontal(0, 100, 2)},
                     BaselineTolerance());
  EXPECT_EQ(f.groundTruthTolerance, (std::vector<double>{25, 25}));
  ASSERT_EQ(f.groundTruthRecall.size(), 2u);
  EXPECT_EQ(f.groundTruthRecall[0], 1);
  EXPECT_NEAR(f.groundTruthRecall[1], 0.9, 1e-15);
  // The line 2 below the first scores 1 against it; the half line, equally 1, comes first
  // in row-major order and takes it; the line 2 below is left with nothing.
  EXPECT_EQ(f.resultPair, (std::vector<int>{1, 0, -1}));
  EXPECT_EQ(f.resultPrecision[1], 1);
  EXPECT_EQ(f.resultPrecision[2], 0);
  EXPECT_NEAR(f.resultPrecision[0], 0.9, 1e-15);
}

TEST(ScoreBaselines, OversizedGroundTruthLineHasNoOwnTolerance) {
  try {
    scoreBaselines({horizontal(0, 4, 0), horizontal(0, 200000, 0)}, {horizontal(0, 4, 0)},
                   BaselineTolerance());
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(),
                 "line 2 spans more than 100000 pixels, and its neighbours' tolerance is not "
                 "defined");
  }
}

// ---- The scheme as written, all pairs, for the property test. ----

struct Dir {
  // Cosine and sine of a line's angle, measured with y pointing up, the opposite of the rows.
  double c, s;
};

// The angle of a line in the direction its points run. The slope comes straight from two points,
// or from a least-squares fit for more, and gives only the axis; the first and last points then
// decide which way along it.
Dir plainDirection(const Polyline& l) {
  const std::size_t n = l.size();
  if (n <= 1) return {1, 0};
  const double pi = 3.141592653589793;
  bool vertical = false;
  double m = 0;
  if (n == 2) {
    vertical = l[0].x == l[1].x;
    if (!vertical) m = (double(-l[1].y) - double(-l[0].y)) / (double(l[1].x) - double(l[0].x));
  } else {
    int maxX = 0, minX = 10000;
    bool all = true;
    for (auto& p : l) {
      maxX = std::max(maxX, p.x);
      minX = std::min(minX, p.x);
      all = all && p.x == l[0].x;
    }
    vertical = all || maxX - minX < 2;
    if (!vertical) {
      // Each step goes through a volatile so that it is rounded to double on its own, and the
      // compiler cannot fuse a multiplication with an addition. The result is compared exactly, so
      // a change in the last bit would matter.
      volatile double s0 = double(n), s1 = 0, s2 = 0, r0 = 0, r1 = 0;
      for (auto& p : l) {
        volatile double x = p.x, y = -double(p.y), xx = x * x, xy = x * y;
        s1 = s1 + x;
        s2 = s2 + xx;
        r0 = r0 + y;
        r1 = r1 + xy;
      }
      volatile double a = s0 * s2, b = s1 * s1, det = a - b;
      vertical = det < 1e-9;
      if (!vertical) {
        // The slope from the normal equations, (n * sum xy - sum x * sum y) / det, with the
        // inverse's entries formed first. For (0, 0), (1, -1), (2, -2), y turned up is 0, 1, 2,
        // det is 3 * 5 - 3 * 3 = 6, and the slope is 3 * (-3 / 6) + 5 * (3 / 6) = 1.
        volatile double f = 1.0 / det, u = -f * s1, v = f * s0, ru = r0 * u, rv = r1 * v;
        m = ru + rv;
      }
    }
  }
  double t = vertical ? pi / 2 : std::atan(m);
  // Steep lines are turned by comparing rows, flat ones by comparing columns, as the other
  // coordinate may hardly change between the ends. A horizontal line from x = 100 to 0 fits slope
  // 0 and is turned to pi; a vertical one drawn downwards goes from pi / 2 to 3 pi / 2.
  if (-pi / 2 < t && t <= -pi / 4) {
    if (l.front().y > l.back().y) t += pi;
  } else if (-pi / 4 < t && t <= pi / 4) {
    if (l.front().x > l.back().x) t += pi;
  } else if (pi / 4 < t && t <= pi / 2) {
    if (l.front().y < l.back().y) t += pi;
  }
  if (t < 0) t += 2 * pi;
  return {std::cos(t), std::sin(t)};
}

// First finds each line's smallest gap to another line, then turns the gaps into tolerances with a
// mean over the page, so one line's tolerance depends on all the others.
std::vector<double> plainTolerances(const std::vector<Polyline>& lines) {
  const std::size_t n = lines.size();
  std::vector<double> g(n);
  for (std::size_t a = 0; a < n; ++a) {
    const Dir d = plainDirection(lines[a]);
    // The offset from q to p, projected on the line's direction here and on its normal in across.
    // For a horizontal line, p = (0, 0) and q = (3, 40) give -3 along and -40 across.
    const auto along = [&](cv::Point p, cv::Point q) {
      volatile double x = double(p.x - q.x) * d.c, y = d.s * double(q.y - p.y);
      return x + y;
    };
    const auto across = [&](cv::Point p, cv::Point q) {
      volatile double x = double(p.x - q.x) * d.s, y = double(q.y - p.y) * d.c;
      return x - y;
    };
    double G = 250;
    for (const cv::Point& p : lines[a])
      for (std::size_t c = 0; c < n; ++c) {
        if (c == a) continue;
        int x0 = lines[c][0].x, x1 = x0, y0 = lines[c][0].y, y1 = y0;
        for (auto& q : lines[c]) {
          x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
          y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
        }
        const double box = std::max({0, x0 - p.x, p.x - x1}) + std::max({0, y0 - p.y, p.y - y1});
        // Not a mere shortcut: the box distance adds columns and rows, so it can exceed the gap
        // across. For a horizontal line, a p whose nearest box corner is 8 to the side and 245
        // down is skipped at 253, though the gap is 245. As G shrinks during the scan, the order
        // of the two loops is part of the result.
        if (box > G) continue;
        const Polyline& A = lines[a];
        const Polyline& C = lines[c];
        const double e[4] = {along(A.front(), C.front()), along(A.front(), C.back()),
                             along(A.back(), C.front()), along(A.back(), C.back())};
        // All four differences strictly on one side mean that the lines do not overlap along this
        // direction. For 0..40 and 60..100 they are -60, -100, -20 and -60, so the pair is passed
        // over; ends that just touch give a 0 and count as overlapping.
        if ((e[0] < 0 && e[1] < 0 && e[2] < 0 && e[3] < 0) ||
            (e[0] > 0 && e[1] > 0 && e[2] > 0 && e[3] > 0))
          continue;
        for (const cv::Point& q : C)
          if (std::abs(along(p, q)) <= 10) G = std::min(G, std::abs(across(p, q)));
      }
    g[a] = G;
  }
  double sum = 0;
  int k = 0;
  // A gap still at 250 means no neighbour was found, and 0 comes from a duplicate or a crossing.
  // Both stay out of the mean, and such lines later take the mean itself.
  for (double v : g)
    if (v < 250 && v != 0) sum += v, ++k;
  const double mu = k ? sum / k : 250;
  std::vector<double> t(n);
  for (std::size_t a = 0; a < n; ++a)
    t[a] = 0.25 * (g[a] < 250 && g[a] != 0 ? std::min(g[a], mu) : mu);
  return t;
}

// Page precision and recall at one tolerance per line, all pairs, the greedy scan on the
// full matrix.
std::pair<double, double> plainPage(const std::vector<Polyline>& T, const std::vector<Polyline>& H,
                                    const std::vector<double>& t) {
  // Needs at least one line on each side and no line without points, since all of these counts are
  // divided by.
  const std::size_t n = T.size(), m = H.size();
  const auto nearest = [](cv::Point p, const Polyline& l) {
    double best = std::numeric_limits<double>::infinity();
    for (auto& q : l) best = std::min(best, double(std::abs(p.x - q.x) + std::abs(p.y - q.y)));
    return best;
  };
  std::vector<std::vector<double>> M(m, std::vector<double>(n));
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      double s = 0;
      for (auto& p : H[i]) s += pointScore(nearest(p, T[j]), t[j]);
      M[i][j] = s / double(H[i].size());
    }
  std::vector<double> prec(m, 0);
  // Each round takes the best remaining cell and clears its row and column, which keeps the pairs
  // one to one and makes the loop end. The strict comparison leaves ties to the earliest result
  // line, then the earliest truth line, and never pairs a score of 0.
  for (;;) {
    double best = 0;
    std::size_t bi = m, bj = n;
    for (std::size_t i = 0; i < m; ++i)
      for (std::size_t j = 0; j < n; ++j)
        if (M[i][j] > best) best = M[i][j], bi = i, bj = j;
    if (bi == m) break;
    prec[bi] = best;
    for (std::size_t j = 0; j < n; ++j) M[bi][j] = 0;
    for (std::size_t i = 0; i < m; ++i) M[i][bj] = 0;
  }
  double P = 0, R = 0;
  for (double v : prec) P += v;
  // Recall ignores the pairs: each truth point takes its nearest point from any result line, so a
  // line found in two pieces loses nothing.
  for (std::size_t j = 0; j < n; ++j) {
    double s = 0;
    for (auto& p : T[j]) {
      double d = std::numeric_limits<double>::infinity();
      for (auto& h : H) d = std::min(d, nearest(p, h));
      s += pointScore(d, t[j]);
    }
    R += s / double(T[j].size());
  }
  // Unpaired result lines stay in the count with a precision of 0.
  return {P / double(m), R / double(n)};
}

// Lines of a page: mostly near-horizontal rows, some crossing, steep, vertical, reversed or
// repeated, with points one to a few hundred pixels apart.
std::vector<Polyline> randomLines(std::mt19937& rng, int count) {
  std::uniform_int_distribution<int> coin(0, 9), y(0, 600), x(0, 600), step(1, 120),
      wobble(-6, 6);
  std::vector<Polyline> lines;
  for (int k = 0; k < count; ++k) {
    Polyline l;
    // Six of the ten values, 4 to 9, give ordinary rows.
    const int kind = coin(rng);
    int px = x(rng), py = y(rng);
    const int points = 2 + coin(rng) % 5;
    for (int p = 0; p < points; ++p) {
      l.emplace_back(px, py);
      if (kind == 0) {
        py += step(rng);  // steep
        px += wobble(rng);
      } else if (kind == 1) {
        py += step(rng);  // vertical
      } else if (kind == 2) {
        px -= step(rng);  // right to left
        py += wobble(rng);
      } else {
        // Integer division: for kind 3 the step shrinks to 0..6 pixels, so neighbouring points can
        // share a column or coincide.
        px += step(rng) / (kind == 3 ? 20 : 1);
        py += wobble(rng);
      }
    }
    lines.push_back(l);
    // The page can thus hold more lines than count. The copy lies at a gap of 0 from its original,
    // which reaches the zero-gap rule in the tolerances.
    if (coin(rng) == 0) lines.push_back(l);  // a duplicate
  }
  return lines;
}

TEST(ScoreBaselines, AgreesWithThePlainSchemeOnRandomPages) {
  std::mt19937 rng(34);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    // The line counts run through 1 to 12 and 1 to 13; as 12 and 13 share no factor, all 156
    // combinations come up within the 300 rounds.
    const std::vector<Polyline> truth = randomLines(rng, 1 + round % 12);
    const std::vector<Polyline> result = randomLines(rng, 1 + (round * 7) % 13);
    std::vector<Polyline> T, H;
    for (auto& l : truth) T.push_back(resampleBaseline(l));
    for (auto& l : result) H.push_back(resampleBaseline(l));
    const std::vector<double> t = plainTolerances(T);
    // Stops the test at the first difference, since the page figures below are computed from these
    // tolerances.
    ASSERT_EQ(neighbourTolerances(T), t);
    const auto [P, R] = plainPage(T, H, t);
    const BaselinePageFigures f = scoreBaselines(truth, result, BaselineTolerance());
    EXPECT_EQ(f.precision, P);
    EXPECT_EQ(f.recall, R);
    // The fixed mode, at tolerances 3..5.
    double fp = 0, fr = 0;
    for (int k = 3; k <= 5; ++k) {
      const auto [p, r] = plainPage(T, H, std::vector<double>(T.size(), k));
      fp += p, fr += r;
    }
    const BaselinePageFigures g = scoreBaselines(truth, result, fixedTolerance(3, 5));
    // Here the sum is divided by 3 at the end; averaging in another order can round differently,
    // so these figures get a small margin instead of exact equality.
    EXPECT_NEAR(g.precision, fp / 3, 1e-15);
    EXPECT_NEAR(g.recall, fr / 3, 1e-15);
  }
}

}  // namespace
}  // namespace segscore
