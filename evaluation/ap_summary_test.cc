// The default mode's 12 figures of summarize(): the lines' format, the area ranges and the
// caps worked out by hand, and the figures held unchanged when regions and pages are shuffled.
#include "evaluation/ap_summary.h"

#include "evaluation/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace segscore {

namespace {

// One page's average precision as pageAveragePrecision makes it, from boxes.
AveragePrecision pageOf(const std::vector<Box>& groundTruth, const std::vector<Box>& result) {
  AreaDetections byArea;
  AveragePrecision ap =
      averagePrecisionOf(detectionsOf(groundTruth, result, &byArea), APArea::kInk);
  ap.areaDetections = std::move(byArea);
  return ap;
}

std::array<double, 12> pooledSummary(const std::vector<AveragePrecision>& pages) {
  APSummaryPool pool;
  PooledDetections all;
  for (const AveragePrecision& page : pages) {
    pool.add(page);
    all.add(page.detections);
  }
  return pool.stats(all.take());
}

TEST(APSummary, TwelveLinesInCocoEvalsFormat) {
  const std::array<double, 12> stats = {0.5, 1, 0.25, -1, 0.1234, 0.9996, 0, 1, 0.5, -1, 0.0005, 1};
  const std::vector<std::string> expected = {
      " Average Precision  (AP) @[ IoU=0.50:0.95 | area=   all | maxDets=all ] = 0.500",
      " Average Precision  (AP) @[ IoU=0.50      | area=   all | maxDets=all ] = 1.000",
      " Average Precision  (AP) @[ IoU=0.75      | area=   all | maxDets=all ] = 0.250",
      " Average Precision  (AP) @[ IoU=0.50:0.95 | area= small | maxDets=all ] = -1.000",
      " Average Precision  (AP) @[ IoU=0.50:0.95 | area=medium | maxDets=all ] = 0.123",
      " Average Precision  (AP) @[ IoU=0.50:0.95 | area= large | maxDets=all ] = 1.000",
      " Average Recall     (AR) @[ IoU=0.50:0.95 | area=   all | maxDets=  1 ] = 0.000",
      " Average Recall     (AR) @[ IoU=0.50:0.95 | area=   all | maxDets= 10 ] = 1.000",
      " Average Recall     (AR) @[ IoU=0.50:0.95 | area=   all | maxDets=100 ] = 0.500",
      " Average Recall     (AR) @[ IoU=0.50:0.95 | area= small | maxDets=all ] = -1.000",
      " Average Recall     (AR) @[ IoU=0.50:0.95 | area=medium | maxDets=all ] = 0.001",
      " Average Recall     (AR) @[ IoU=0.50:0.95 | area= large | maxDets=all ] = 1.000"};
  EXPECT_EQ(apSummaryLines(stats), expected);
}

// One kind: ground truth small (20 x 20), medium (40 x 40) and large (100 x 100); the medium
// and large ones found exactly, then a small and a large false box. In each range the other
// ranges' ground truth and the boxes matched to it are ignored, as are unmatched boxes outside
// the range.
TEST(APSummary, AreaRangesOnTheGroundTruthsArea) {
  const std::vector<Box> gt = {{0, 0, 20, 20}, {100, 0, 40, 40}, {200, 0, 100, 100}};
  const std::vector<Box> result = {{100, 0, 40, 40, 0.9},
                                   {200, 0, 100, 100, 0.8},
                                   {500, 500, 10, 10, 0.7},
                                   {500, 0, 100, 100, 0.6}};
  const std::array<double, 12> s = pageAPSummary(pageOf(gt, result));
  // All: recall 1/3 and 2/3 at precision 1: the recall points up to 0.66.
  EXPECT_NEAR(s[0], 67.0 / 101, 1e-12);
  EXPECT_NEAR(s[1], 67.0 / 101, 1e-12);
  // Small: its one region missed, the small false box a false positive.
  EXPECT_EQ(s[3], 0);
  EXPECT_EQ(s[9], 0);
  // Medium: found first, every other box ignored.
  EXPECT_EQ(s[4], 1);
  EXPECT_EQ(s[10], 1);
  // Large: found second after an ignored box, the large false box after it: precision 1 up to
  // recall 1.
  EXPECT_EQ(s[5], 1);
  EXPECT_EQ(s[11], 1);
  EXPECT_NEAR(s[8], 2.0 / 3, 1e-12);

  // An area on a range's bound belongs to both ranges it closes, as COCOeval compares.
  const std::array<double, 12> bound =
      pageAPSummary(pageOf({{0, 0, 32, 32}}, {{0, 0, 32, 32, 0.5}}));
  EXPECT_EQ(bound[3], 1);
  EXPECT_EQ(bound[4], 1);
  EXPECT_EQ(bound[5], -1);
}

// AR@k caps each page's regions of each kind at k, groups of equal score kept whole; the pooled
// AR is uncapped.
TEST(APSummary, ARCappedPerPageAndKind) {
  const AveragePrecision first =
      pageOf({{0, 0, 10, 10}, {20, 0, 10, 10}, {40, 0, 10, 10}, {0, 40, 10, 10, 1, "image"}},
             {{0, 0, 10, 10, 0.9},
              {20, 0, 10, 10, 0.8},
              {40, 0, 10, 10, 0.8},
              {90, 90, 5, 5, 0.5},
              {0, 40, 10, 10, 0.7, "image"}});
  // A cap of 2 falls inside the group of 0.8: it is kept whole.
  const Detections two = capDetections(first.detections, 2);
  EXPECT_EQ(two.at("text").groups.size(), 2u);
  EXPECT_EQ(resultCount(two.at("text")), 3);
  const std::array<double, 12> one = pageAPSummary(first);
  // text: 1 of 3 under the cap of 1; image: its own cap, 1 of 1.
  EXPECT_NEAR(one[6], (1.0 / 3 + 1) / 2, 1e-12);
  EXPECT_EQ(one[7], 1);
  EXPECT_EQ(one[8], 1);

  // A second page whose best-scored text box is false: its cap of 1 keeps that one only.
  const AveragePrecision second =
      pageOf({{0, 0, 10, 10}}, {{50, 50, 10, 10, 0.99}, {0, 0, 10, 10, 0.95}});
  const std::array<double, 12> pooled = pooledSummary({first, second});
  EXPECT_NEAR(pooled[6], (1.0 / 4 + 1) / 2, 1e-12);
  EXPECT_EQ(pooled[7], 1);
  EXPECT_EQ(pooled[8], 1);
}

TEST(APSummary, NoFigureDependsOnTheOrderOfRegionsOrPages) {
  std::mt19937 random(32);
  const auto boxes = [&](int n, bool scored) {
    std::vector<Box> out;
    for (int i = 0; i < n; ++i) {
      const int size = 20 + static_cast<int>(random() % 4) * 30;
      Box b{static_cast<int>(random() % 60), static_cast<int>(random() % 60), size, size};
      if (scored) b.score = (random() % 4) * 0.25;
      b.kind = random() % 4 ? "text" : "image";
      out.push_back(b);
    }
    return out;
  };
  for (int dataset = 0; dataset < 50; ++dataset) {
    std::vector<std::pair<std::vector<Box>, std::vector<Box>>> pages;
    for (int p = 0; p < 4; ++p)
      pages.push_back({boxes(1 + static_cast<int>(random() % 6), false),
                       boxes(static_cast<int>(random() % 14), true)});
    std::vector<AveragePrecision> before;
    for (const auto& [gt, result] : pages) before.push_back(pageOf(gt, result));
    for (std::size_t p = 0; p < pages.size(); ++p) {
      auto& [gt, result] = pages[p];
      std::shuffle(gt.begin(), gt.end(), random);
      std::shuffle(result.begin(), result.end(), random);
      EXPECT_EQ(pageAPSummary(before[p]), pageAPSummary(pageOf(gt, result)))
          << "dataset " << dataset << " page " << p;
    }
    std::shuffle(pages.begin(), pages.end(), random);
    std::vector<AveragePrecision> after;
    for (const auto& [gt, result] : pages) after.push_back(pageOf(gt, result));
    EXPECT_EQ(pooledSummary(before), pooledSummary(after)) << "dataset " << dataset;
  }
}

}  // namespace

}  // namespace segscore
