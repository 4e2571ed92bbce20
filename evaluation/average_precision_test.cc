// Average precision: cases whose figures pycocotools' COCOeval (iouType "bbox", one image per
// page, maxDets large enough) gives, worked out by hand from its algorithm; the cases where
// segscore departs from it on purpose (no cap, ties); and the figures held unchanged when the
// regions of a page are shuffled.
#include "evaluation/average_precision.h"

#include "evaluation/coco_evaluation.h"
#include "evaluation/pooled_detections.h"
#include "evaluation/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace segscore {

namespace {

// Whether a and b hold the same kinds, counts, groups and matches.
bool same(const Detections& a, const Detections& b) {
  if (a.size() != b.size()) return false;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    if (i->first != j->first || i->second.groundTruth != j->second.groundTruth ||
        i->second.groups.size() != j->second.groups.size())
      return false;
    for (std::size_t k = 0; k < i->second.groups.size(); ++k) {
      const ScoreGroup &x = i->second.groups[k], &y = j->second.groups[k];
      if (x.score != y.score || x.results != y.results || x.matched != y.matched ||
          x.ignored != y.ignored)
        return false;
    }
  }
  return true;
}

struct Expected {
  double AP, AP50, AP75, AR;
};

void expectFigures(const KindPrecision& k, const Expected& e) {
  EXPECT_NEAR(k.AP, e.AP, 1e-12);
  EXPECT_NEAR(k.AP50, e.AP50, 1e-12);
  EXPECT_NEAR(k.AP75, e.AP75, 1e-12);
  EXPECT_NEAR(k.AR, e.AR, 1e-12);
}

TEST(AveragePrecision, ThresholdsAndRecallPointsAreNumpysLinspace) {
  // numpy.linspace(0.5, 0.95, 10): the ninth is the double below 0.9, the others as written.
  const double thresholds[] = {0.5, 0.55, 0.6, 0.65, 0.7, 0.75, 0.8, 0.85, 0.8999999999999999,
                               0.95};
  for (int t = 0; t < kIoUThresholdCount; ++t) EXPECT_EQ(iouThreshold(t), thresholds[t]) << t;
  EXPECT_EQ(recallPoint(0), 0.0);
  EXPECT_EQ(recallPoint(50), 0.5);
  EXPECT_EQ(recallPoint(29), 0.29);
  EXPECT_EQ(recallPoint(100), 1.0);
}

// Distinct scores, boxes: pycocotools' figures. Each case's comment works them out: per
// threshold the curve's points (recall, precision), the envelope, and which of the 101 recall
// points take which precision.
TEST(AveragePrecision, DistinctScoresGiveCocoEvalsFigures) {
  struct Case {
    const char* name;
    std::vector<Box> groundTruth, result;
    Expected expected;
  };
  const Case cases[] = {
      // g1, g2; d1 .9 = g1 (IoU 1), d2 .8 a false box, d3 .7 inside g2 with IoU 80/100 = 0.8,
      // a true positive up to t = 0.8 (7 thresholds; 0.8 >= linspace's 0.8). There: points
      // (.5, 1) (.5, .5) (1, 2/3), envelope 1, 2/3, 2/3: recall points 0 .. 0.50 take 1, the 50
      // above 2/3: (51 + 100/3) / 101 = 253/303. Above 0.8: (.5, 1) (.5, .5) (.5, 1/3), 51
      // points of 1, the rest past the curve: 51/101. AP = (7 * 253/303 + 3 * 51/101) / 10.
      {"a false box between two true ones",
       {{0, 0, 10, 10}, {20, 0, 10, 10}},
       {{0, 0, 10, 10, 0.9}, {50, 50, 10, 10, 0.8}, {20, 0, 10, 8, 0.7}},
       {223.0 / 303, 253.0 / 303, 253.0 / 303, 0.85}},
      // d1 .9 overlaps g1 with IoU 80/120 = 2/3 and g2 with 20/180; d2 .8 is g1. The higher
      // score takes g1 up to t = 0.65 (4 thresholds), d2 then being false: (.5, 1) (.5, .5),
      // 51/101. From 0.7 on d1 is false and d2 takes g1: (0, 0) (.5, .5), envelope .5, .5:
      // 51 points of .5. AP = (4 * 51 + 6 * 25.5) / 1010.
      {"the higher score takes the ground truth first",
       {{0, 0, 10, 10}, {10, 0, 10, 10}},
       {{2, 0, 10, 10, 0.9}, {0, 0, 10, 10, 0.8}},
       {357.0 / 1010, 51.0 / 101, 25.5 / 101, 0.5}},
      // d1 .9 is g2 (IoU 1) and overlaps g1 with IoU 90/130; d2 .8 covers g1 with IoU 80/100
      // and g2 with 70/130. d1 takes g2, its highest IoU, not g1, the first above the
      // threshold; d2 takes g1 up to 0.8 (7 thresholds, AP 1 there), later (.5, 1) (.5, .5).
      {"the highest IoU, not the first",
       {{0, 0, 10, 10}, {1, 0, 12, 10}},
       {{1, 0, 12, 10, 0.9}, {0, 0, 8, 10, 0.8}},
       {86.0 / 101, 1, 1, 0.85}},
      // A box of 15 x 5 inside one of 20 x 5: IoU 75/100 = 0.75, a true positive up to
      // t = 0.75 (linspace's 0.75 is 0.75), 6 thresholds; a false box scored higher comes
      // first. There: points (0, 0) (1, .5), envelope .5, .5, every recall point .5. Above:
      // (0, 0) (0, 0), AP 0 and recall 0. AP = 6 * .5 / 10, AR = 6 / 10.
      {"an IoU on a threshold counts",
       {{0, 0, 20, 5}},
       {{0, 0, 15, 5, 0.5}, {50, 0, 10, 10, 0.9}},
       {0.3, 0.5, 0.5, 0.6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AveragePrecision ap =
        averagePrecisionOf(detectionsOf(c.groundTruth, c.result), APArea::kOutline);
    ASSERT_EQ(ap.kinds.size(), 1u);
    expectFigures(ap.kinds.at("text"), c.expected);
    EXPECT_NEAR(ap.mAP, c.expected.AP, 1e-12);
    EXPECT_NEAR(ap.mAR, c.expected.AR, 1e-12);
  }
}

// A dataset pools the pages' regions by score, as COCOeval pools its images. Page 1: d .9 = its
// one ground-truth box, a false box .6. Page 2: a box .8 with IoU 60/100 against its one
// ground-truth box, and .7 = that box. Pooled: .9 TP, .8 TP up to t = 0.6 (3 thresholds) and
// .7 FP there, the reverse above, .6 FP. Up to 0.6: (.5, 1) (1, 1) (1, 2/3) (1, .5), AP 1;
// above: (.5, 1) (.5, .5) (1, 2/3) (1, .5), envelope 1, 2/3, 2/3, .5: 253/303.
TEST(AveragePrecision, PagesArePooledByScoreInAnyOrder) {
  const Detections one = detectionsOf({{0, 0, 10, 10}}, {{0, 0, 10, 10, 0.9}, {90, 90, 5, 5, 0.6}});
  const Detections two = detectionsOf({{0, 0, 10, 10}}, {{0, 0, 10, 6, 0.8}, {0, 0, 10, 10, 0.7}});
  Detections forward, backward;
  poolDetections(forward, one);
  poolDetections(forward, two);
  poolDetections(backward, two);
  poolDetections(backward, one);
  const AveragePrecision a = averagePrecisionOf(forward, APArea::kOutline);
  const AveragePrecision b = averagePrecisionOf(backward, APArea::kOutline);
  expectFigures(a.kinds.at("text"), {268.0 / 303, 1, 253.0 / 303, 1});
  EXPECT_EQ(a.mAP, b.mAP);
  EXPECT_EQ(a.kinds.at("text").APAt, b.kinds.at("text").APAt);
  EXPECT_EQ(a.kinds.at("text").groundTruth, 2);
  EXPECT_EQ(a.kinds.at("text").results, 4);
}

// Results of one score on two pages are one group of the pool, as they would be on one page:
// a true positive of one page and a false one of the other, both at 0.8, give precision 1/2 at
// recall 1/2 in either order, never 1 for whichever page is pooled first.
TEST(AveragePrecision, EqualScoresOfTwoPagesArePooledIntoOneGroup) {
  const Detections hit = detectionsOf({{0, 0, 10, 10}}, {{0, 0, 10, 10, 0.8}});
  const Detections miss = detectionsOf({{0, 0, 10, 10}}, {{90, 90, 5, 5, 0.8}});
  Detections forward, backward;
  poolDetections(forward, hit);
  poolDetections(forward, miss);
  poolDetections(backward, miss);
  poolDetections(backward, hit);
  for (const Detections* pooled : {&forward, &backward}) {
    const KindDetections& text = pooled->at("text");
    ASSERT_EQ(text.groups.size(), 1u);
    EXPECT_EQ(text.groups[0].score, 0.8);
    EXPECT_EQ(text.groups[0].results, 2);
    EXPECT_EQ(text.groups[0].matched[0], 1);
    EXPECT_EQ(text.groundTruth, 2);
  }
  EXPECT_EQ(averagePrecisionOf(forward, APArea::kOutline).mAP,
            averagePrecisionOf(backward, APArea::kOutline).mAP);
}

// Kinds are matched with their own kind only; a kind with ground truth and no result has AP 0
// and counts in the means; a kind without ground truth has no figures and does not count.
TEST(AveragePrecision, KindsAndTheirMeans) {
  const Detections d = detectionsOf({{0, 0, 10, 10, 1, "a"}, {20, 0, 10, 10, 1, "b"}},
                                    {{0, 0, 10, 10, 1, "a"}, {20, 0, 10, 10, 1, "c"}});
  const AveragePrecision ap = averagePrecisionOf(d, APArea::kInk);
  ASSERT_EQ(ap.kinds.size(), 3u);
  expectFigures(ap.kinds.at("a"), {1, 1, 1, 1});
  expectFigures(ap.kinds.at("b"), {0, 0, 0, 0});
  const KindPrecision& c = ap.kinds.at("c");
  EXPECT_TRUE(std::isnan(c.AP) && std::isnan(c.AR) && std::isnan(c.APAt[3]));
  EXPECT_EQ(c.results, 1);
  EXPECT_EQ(ap.kindsCounted, 2);
  EXPECT_EQ(ap.mAP, 0.5);
  EXPECT_EQ(ap.mAR, 0.5);
  EXPECT_TRUE(std::isnan(averagePrecisionOf({}, APArea::kInk).mAP));
}

// Where segscore departs from pycocotools on purpose.
TEST(AveragePrecision, NoCapOnTheRegions) {
  // A perfect page of 150 boxes: COCOeval keeps the 100 best-scored (maxDets), recall 100/150,
  // AP 67/101 = 0.6634; here every box counts.
  std::vector<Box> boxes;
  for (int i = 0; i < 150; ++i)
    boxes.push_back({(i % 15) * 20, (i / 15) * 20, 10, 10, 1 - i * 1e-3});
  const AveragePrecision ap = averagePrecisionOf(detectionsOf(boxes, boxes), APArea::kOutline);
  expectFigures(ap.kinds.at("text"), {1, 1, 1, 1});
}

TEST(AveragePrecision, EqualScoresGiveOneFigureInAnyOrder) {
  // 3 ground-truth boxes; 2 exact and 1 false result, all scored 1: COCOeval gives AP 0.4422
  // with the false box first and 0.6634 with it last. Here the three are one group, one curve
  // point (2/3, 2/3): 67 recall points of 2/3, AP 134/303, AR 2/3, whatever the order.
  const std::vector<Box> gt = {{0, 0, 10, 10}, {20, 0, 10, 10}, {40, 0, 10, 10}};
  std::vector<Box> result = {{0, 0, 10, 10}, {20, 0, 10, 10}, {80, 80, 10, 10}};
  std::sort(result.begin(), result.end(), [](const Box& a, const Box& b) { return a.x < b.x; });
  do {
    const AveragePrecision ap = averagePrecisionOf(detectionsOf(gt, result), APArea::kOutline);
    expectFigures(ap.kinds.at("text"), {134.0 / 303, 134.0 / 303, 134.0 / 303, 2.0 / 3});
  } while (std::next_permutation(result.begin(), result.end(),
                                 [](const Box& a, const Box& b) { return a.x < b.x; }));
  // Inside a group, pairs are taken by decreasing IoU: d1 covers g1 with IoU 9/11 and g2 with
  // 7/13, d2 covers g1 with 7/13. d1 takes g1 first, and neither pair of 7/13 is free then: one
  // true positive up to t = 0.8 (7 thresholds; points (.5, .5)), none above. Taking d2-g1 and
  // d1-g2 would give two at t = 0.5.
  std::vector<Box> group = {{1, 0, 10, 10}, {-3, 0, 10, 10}};
  for (int order = 0; order < 2; ++order) {
    const AveragePrecision ap =
        averagePrecisionOf(detectionsOf({{0, 0, 10, 10}, {4, 0, 10, 10}}, group), APArea::kOutline);
    expectFigures(ap.kinds.at("text"), {7 * 25.5 / 1010, 25.5 / 101, 25.5 / 101, 0.35});
    std::swap(group[0], group[1]);
  }
}

// Shuffling the regions of either side changes no detection: random boxes of two sizes on a
// fine grid (many equal IoUs, some equal boxes), scores of two values (groups), two kinds.
TEST(AveragePrecision, ShuffledRegionsGiveTheSameDetections) {
  std::mt19937 random(22);
  const auto boxes = [&](int n, bool scored) {
    std::vector<Box> out;
    for (int i = 0; i < n; ++i) {
      const int size = random() % 3 ? 4 : 6;
      Box b{static_cast<int>(random() % 9), static_cast<int>(random() % 2), size, 4};
      if (scored) b.score = random() % 3 ? 1 : 0.5;
      b.kind = random() % 5 ? "text" : "image";
      out.push_back(b);
    }
    return out;
  };
  for (int page = 0; page < 500; ++page) {
    std::vector<Box> gt = boxes(1 + static_cast<int>(random() % 8), false);
    std::vector<Box> result = boxes(static_cast<int>(random() % 10), true);
    const Detections before = detectionsOf(gt, result);
    std::shuffle(gt.begin(), gt.end(), random);
    std::shuffle(result.begin(), result.end(), random);
    EXPECT_TRUE(same(before, detectionsOf(gt, result))) << "page " << page;
  }
}

// The whole-number test of IoU >= 0.5 against the IoU as a double compared with the threshold,
// on every pair of areas up to 120 and near 2^31, where the quotients come closest to 0.5.
TEST(AveragePrecision, LowestThresholdInWholeNumbers) {
  const auto asDouble = [](std::int64_t shared, std::int64_t a, std::int64_t b) {
    return static_cast<double>(shared) /
               (static_cast<double>(a) + static_cast<double>(b) - static_cast<double>(shared)) >=
           iouThreshold(0);
  };
  for (std::int64_t a = 1; a <= 120; ++a)
    for (std::int64_t b = 1; b <= 120; ++b)
      for (std::int64_t shared = 1; shared <= std::min(a, b); ++shared)
        ASSERT_EQ(reachesLowestThreshold(shared, a, b), asDouble(shared, a, b))
            << shared << " of " << a << " and " << b;
  const std::int64_t top = std::numeric_limits<int>::max();
  for (std::int64_t a = top - 8; a <= top; ++a)
    for (std::int64_t b = top - 8; b <= top; ++b)
      for (std::int64_t shared = (a + b) / 3 - 2; shared <= (a + b) / 3 + 2; ++shared)
        ASSERT_EQ(reachesLowestThreshold(shared, a, b), asDouble(shared, a, b))
            << shared << " of " << a << " and " << b;
}

// outlineRanks against the outlines' places among the distinct outlines in lexicographic order:
// random outlines of up to three points with coordinates about 0 and the ends of int (equal first
// points, equal outlines, prefixes of each other, empty ones).
TEST(AveragePrecision, OutlineRanksAsDefined) {
  std::mt19937 random(5);
  const int values[] = {std::numeric_limits<int>::min(), -1, 0, 1, std::numeric_limits<int>::max()};
  for (int list = 0; list < 300; ++list) {
    ContourList outlines(random() % 12);
    for (Contour& c : outlines) {
      c.parts.front().resize(random() % 4);
      for (cv::Point& p : c.parts.front()) p = {values[random() % 5], values[random() % 5]};
    }
    std::vector<const Contour*> pointers;
    for (const Contour& c : outlines) pointers.push_back(&c);
    const auto less = [](const Contour& a, const Contour& b) {
      return std::lexicographical_compare(a.parts.front().begin(), a.parts.front().end(),
                                          b.parts.front().begin(), b.parts.front().end(),
                                          [](const cv::Point& p, const cv::Point& q) {
                                            return std::tie(p.x, p.y) < std::tie(q.x, q.y);
                                          });
    };
    ContourList distinct = outlines;
    std::sort(distinct.begin(), distinct.end(), less);
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<int> expected;
    for (const Contour& c : outlines)
      expected.push_back(static_cast<int>(
          std::lower_bound(distinct.begin(), distinct.end(), c, less) - distinct.begin()));
    EXPECT_EQ(outlineRanks(pointers), expected) << "list " << list;
  }
}

// Regions of several parts with equal first polygons are ranked by their further parts: a
// region alone before one with more, equal parts equal ranks.
TEST(AveragePrecision, OutlineRanksOfRegionsOfSeveralParts) {
  const Polygon first{{0, 0}, {4, 0}, {4, 4}}, a{{1, 1}, {2, 2}, {1, 2}}, b{{3, 1}, {4, 2}, {3, 2}};
  ContourList outlines(5, Contour(first));
  outlines[1].parts = {first, b};
  outlines[2].parts = {first, a};
  outlines[3].parts = {first, a, b};
  outlines[4].parts = {first, b};
  std::vector<const Contour*> pointers;
  for (const Contour& c : outlines) pointers.push_back(&c);
  EXPECT_EQ(outlineRanks(pointers), (std::vector<int>{0, 3, 1, 2, 3}));
}

// pageDetections by its definition, threshold by threshold: per kind and group of equal score,
// every pair of the group that reaches the threshold, in decreasing IoU, then by the regions'
// ranks and places, taken when both regions are still free.
Detections plainDetections(const std::vector<APRegion>& groundTruth,
                           const std::vector<APRegion>& result, const std::vector<APPair>& pairs) {
  Detections out;
  for (const APRegion& g : groundTruth)
    if (g.area > 0) ++out[g.kind].groundTruth;
  // Every result region is a prediction, of area 0 too.
  for (const APRegion& r : result) out[r.kind];
  for (auto& [kind, detections] : out) {
    std::vector<double> scores;
    for (const APRegion& r : result)
      if (r.kind == kind) scores.push_back(r.score);
    std::sort(scores.begin(), scores.end(), std::greater<double>());
    scores.erase(std::unique(scores.begin(), scores.end()), scores.end());
    for (double score : scores) {
      ScoreGroup group;
      group.score = score;
      for (const APRegion& r : result) group.results += r.kind == kind && r.score == score;
      detections.groups.push_back(group);
    }
    for (int t = 0; t < kIoUThresholdCount; ++t) {
      std::vector<bool> gtTaken(groundTruth.size()), resultTaken(result.size());
      for (ScoreGroup& group : detections.groups) {
        std::vector<APPair> reaching;
        for (const APPair& p : pairs) {
          const APRegion &g = groundTruth[p.groundTruth], &r = result[p.result];
          if (p.shared <= 0 || g.area <= 0 || r.area <= 0 || g.kind != kind || r.kind != kind ||
              r.score != group.score)
            continue;
          const double iou = static_cast<double>(p.shared) /
                             (static_cast<double>(g.area) + static_cast<double>(r.area) -
                              static_cast<double>(p.shared));
          if (iou >= iouThreshold(t)) reaching.push_back(p);
        }
        const auto united = [&](const APPair& p) {
          return groundTruth[p.groundTruth].area + result[p.result].area - p.shared;
        };
        std::sort(reaching.begin(), reaching.end(), [&](const APPair& a, const APPair& b) {
          if (a.shared * united(b) != b.shared * united(a))
            return a.shared * united(b) > b.shared * united(a);
          return std::make_tuple(groundTruth[a.groundTruth].rank, result[a.result].rank,
                                 a.groundTruth, a.result) <
                 std::make_tuple(groundTruth[b.groundTruth].rank, result[b.result].rank,
                                 b.groundTruth, b.result);
        });
        for (const APPair& p : reaching) {
          if (gtTaken[p.groundTruth] || resultTaken[p.result]) continue;
          gtTaken[p.groundTruth] = resultTaken[p.result] = true;
          ++group.matched[t];
        }
      }
    }
  }
  return out;
}

// pageDetections against its definition on random pages: areas and overlaps of up to 20 pixels
// (IoUs on every threshold) or 6 (many equal IoUs), equal ranks, regions of area 0, pairs sharing
// nothing, scores of three values, two kinds.
TEST(AveragePrecision, DetectionsAsDefined) {
  std::mt19937 random(2022);
  const auto regions = [&](int n, bool scored) {
    std::vector<APRegion> out;
    for (int i = 0; i < n; ++i) {
      const std::int64_t area = random() % 12 == 0 ? 0 : 1 + random() % (random() % 2 ? 6 : 20);
      const double score = scored ? 0.25 * (1 + random() % 3) : 1;
      out.push_back({random() % 4 ? "a" : "b", score, area, static_cast<int>(random() % 4)});
    }
    return out;
  };
  for (int page = 0; page < 2000; ++page) {
    const std::vector<APRegion> gt = regions(static_cast<int>(random() % 9), false);
    const std::vector<APRegion> result = regions(static_cast<int>(random() % 9), true);
    std::vector<APPair> pairs;
    for (std::size_t g = 0; g < gt.size(); ++g)
      for (std::size_t r = 0; r < result.size(); ++r)
        if (random() % 3 == 0) {
          const std::int64_t most = std::min(gt[g].area, result[r].area);
          pairs.push_back({static_cast<int>(g), static_cast<int>(r),
                           most > 0 ? static_cast<std::int64_t>(random() % (most + 1)) : 0});
        }
    std::shuffle(pairs.begin(), pairs.end(), random);
    EXPECT_TRUE(same(plainDetections(gt, result, pairs), pageDetections(gt, result, pairs)))
        << "page " << page;
  }
}

// Groups of thousands of pairs, as stacked regions give, against the definition: pairs of one
// IoU, ordered by the regions' ranks and places alone (their keys differ in a few bytes), or
// of IoUs near 1 on areas near 2^30 that differ by less than a double can tell apart. A pair in
// eight is present, so that the order decides which regions are matched.
TEST(AveragePrecision, LargeGroupsAsDefined) {
  std::mt19937 random(7);
  for (int page = 0; page < 8; ++page) {
    const bool nearlyEqual = page % 2 == 1;
    const int n = 200 + page;
    const auto regions = [&](int rankValues) {
      std::vector<APRegion> out;
      for (int i = 0; i < n; ++i) {
        const std::int64_t area =
            nearlyEqual ? (1 << 30) + static_cast<std::int64_t>(random() % 8) : 5000;
        out.push_back({"a", 1, area, static_cast<int>(random() % rankValues)});
      }
      return out;
    };
    const std::vector<APRegion> gt = regions(1 + page % 3), result = regions(2);
    std::vector<APPair> pairs;
    for (int r = 0; r < n; ++r)
      for (int g = 0; g < n; ++g) {
        if (random() % 8) continue;
        const std::int64_t most = std::min(gt[g].area, result[r].area);
        pairs.push_back(
            {g, r, nearlyEqual ? most - static_cast<std::int64_t>(random() % 4) : 4000});
      }
    std::shuffle(pairs.begin(), pairs.end(), random);
    EXPECT_TRUE(same(plainDetections(gt, result, pairs), pageDetections(gt, result, pairs)))
        << "page " << page;
  }
}

}  // namespace

namespace {

// COCO's box of b, and an object of it for cocoEvaluate.
CocoObject cocoObjectOf(const Box& b, std::int64_t id, bool crowd) {
  CocoObject o;
  o.id = id;
  o.category = b.kind == "a" ? 1 : 2;
  o.box = {static_cast<double>(b.x), static_cast<double>(b.y), static_cast<double>(b.w),
           static_cast<double>(b.h)};
  o.area = o.box[2] * o.box[3];
  o.crowd = crowd;
  o.score = b.score;
  return o;
}

}  // namespace

// Boxes of whole pixels on outlines with distinct scores and fewer than 100 a page, crowd
// regions among the ground truth: the pages' detections (crowd regions ignored as COCO ignores
// them), pooled, give COCOeval's AP, AP50, AP75 and AR100 of the same images, on generated
// datasets.
TEST(AveragePrecision, CrowdRegionsAndPoolingAsCocoEval) {
  std::mt19937 rng(32);
  std::uniform_int_distribution<int> at(0, 80), size(4, 30), nudge(-3, 3), count(0, 6);
  for (int dataset = 0; dataset < 40; ++dataset) {
    SCOPED_TRACE(dataset);
    CocoEvalInput input;
    input.categories = {1, 2};
    PooledDetections pool;
    int scoreStep = 0;
    for (int page = 0; page < 4; ++page) {
      std::vector<Box> gt, crowd, result;
      for (int i = count(rng); i > 0; --i)
        gt.push_back({at(rng), at(rng), size(rng), size(rng), 1, rng() % 2 ? "a" : "b"});
      for (int i = count(rng) / 2; i > 0; --i)
        crowd.push_back({at(rng), at(rng), size(rng) * 2, size(rng) * 2, 1, rng() % 2 ? "a" : "b"});
      for (const std::vector<Box>* targets : {&gt, &crowd})
        for (const Box& t : *targets)
          if (rng() % 4 != 0)
            result.push_back({t.x + nudge(rng), t.y + nudge(rng), std::max(1, t.w + nudge(rng)),
                              std::max(1, t.h + nudge(rng)), 0, rng() % 5 ? t.kind : "a"});
      for (int i = count(rng); i > 0; --i)
        result.push_back({at(rng), at(rng), size(rng), size(rng), 0, rng() % 2 ? "a" : "b"});
      for (Box& r : result) r.score = 1 - (++scoreStep * 7919 % 1000) / 1000.0;
      std::vector<APPair> pairs;
      std::vector<APCrowdPair> crowdPairs;
      for (std::size_t r = 0; r < result.size(); ++r) {
        for (std::size_t g = 0; g < gt.size(); ++g)
          if (const std::int64_t shared = intersection(gt[g], result[r]))
            pairs.push_back({static_cast<int>(g), static_cast<int>(r), shared});
        for (std::size_t c = 0; c < crowd.size(); ++c)
          if (const std::int64_t shared = intersection(crowd[c], result[r]))
            crowdPairs.push_back({static_cast<int>(c), static_cast<int>(r), shared});
      }
      pool.add(
          pageDetections(regionsOf(gt), regionsOf(result), pairs, regionsOf(crowd), crowdPairs));
      CocoEvalImage image;
      image.id = page + 1;
      std::int64_t id = 1;
      for (const Box& g : gt) image.groundTruth.push_back(cocoObjectOf(g, id++, false));
      for (const Box& c : crowd) image.groundTruth.push_back(cocoObjectOf(c, id++, true));
      id = 1;
      for (const Box& r : result) image.detections.push_back(cocoObjectOf(r, id++, false));
      input.images.push_back(std::move(image));
    }
    const AveragePrecision ours = averagePrecisionOf(pool.take(), APArea::kOutline);
    const CocoEvalResult coco = cocoEvaluate(input, CocoEvalParams{});
    if (ours.kindsCounted == 0) {
      EXPECT_EQ(coco.stats[0], -1);
      continue;
    }
    EXPECT_NEAR(ours.mAP, coco.stats[0], 1e-12);
    EXPECT_NEAR(ours.mAP50, coco.stats[1], 1e-12);
    EXPECT_NEAR(ours.mAP75, coco.stats[2], 1e-12);
    EXPECT_NEAR(ours.mAR, coco.stats[8], 1e-12);
  }
}

}  // namespace segscore
