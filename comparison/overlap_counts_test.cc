/*
 * Checks countOverlappingRegions in two ways: against a slow page-size-mask count on random
 * regions, and against hand-worked counts for edge cases. The slow count relies on hasNonZeroPixel
 * to decide whether two masks meet, so that scan has its own test at the end. Ground truth is
 * passed first throughout, and counts are compared entry by entry in result order.
 */
#include "comparison/overlap_counts.h"

#include "comparison/test_support.h"
#include "measures/page_ink.h"
#include "measures/test_support.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <random>

namespace segscore {

namespace {

// countOverlappingRegions composed literally: a page-size mask for every pair, their AND,
// and a scan for a painted pixel. An outline without points overlaps nothing.
CountList literalCountOverlappingRegions(const ContourList& gt, const ContourList& result,
                                         cv::Mat page) {
  CountList counts;
  for (std::size_t i = 0; i < result.size(); ++i) {
    int count = 0;
    // A result outline without points skips this loop but still gets its entry of 0, so the counts
    // stay aligned with result.
    for (std::size_t j = 0; j < gt.size() && !result[i].empty(); ++j) {
      if (gt[j].empty()) continue;
      cv::Mat both;
      cv::bitwise_and(drawRegionMask(result, static_cast<int>(i), page),
                      drawRegionMask(gt, static_cast<int>(j), page), both, cv::noArray());
      if (hasNonZeroPixel(both)) ++count;
    }
    counts.push_back(count);
  }
  return counts;
}

TEST(CountOverlappingRegions, AgreesWithThePageSizeMasks) {
  // The fixed seed repeats the same generator sequence on each run, so the trial number in the
  // trace is enough to find a failing case again.
  std::mt19937 rng(3);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    const cv::Size size = randomPageSize(rng);
    const cv::Mat page(size, CV_8UC3, cv::Scalar::all(255));  // ink plays no part
    const ContourList gt = randomRegions(rng, size, randomInt(rng, 0, 8));
    ContourList result = randomRegions(rng, size, randomInt(rng, 0, 8));
    // Copied outlines add exact duplicates, which independent random draws would seldom produce.
    for (const Contour& c : gt) {
      if (randomInt(rng, 0, 3) == 0) result.push_back(c);
    }
    ASSERT_EQ(countOverlappingRegions(gt, result, page),
              literalCountOverlappingRegions(gt, result, page));
  }
}

TEST(CountOverlappingRegions, OneSharedPixelIsAnOverlap) {
  const cv::Mat page(20, 20, CV_8UC3, cv::Scalar::all(255));
  const Contour square = rectangle(2, 2, 6, 6);
  // Corners are inclusive: square paints columns and rows 2 to 6, so a rectangle starting at 6
  // shares a pixel and one starting at 7 does not. In the off-page case both outlines hold columns
  // 20 to 25, but the page ends at column 19, so clipping leaves 0.
  const struct {
    const char* name;
    ContourList gt, result;
    CountList counts;
  } cases[] = {
      {"no result regions", {square}, {}, {}},
      {"no ground truth", {}, {square, square}, {0, 0}},
      {"identical", {square}, {square}, {1}},
      {"touching along an edge", {square}, {rectangle(6, 3, 9, 5)}, {1}},
      {"touching at a vertex", {square}, {rectangle(6, 6, 9, 9)}, {1}},
      {"one pixel apart", {square}, {rectangle(7, 2, 9, 6), rectangle(7, 7, 9, 9)}, {0, 0}},
      {"covering three, one by a single pixel",
       {square, rectangle(8, 2, 10, 4), rectangle(12, 12, 15, 15)},
       {rectangle(0, 0, 12, 12)},
       {3}},
      {"wholly off the page", {rectangle(-9, -9, 25, 25)}, {rectangle(20, 0, 30, 30)}, {0}},
      {"one point and no points", {square}, {{{4, 4}}, {}}, {1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(countOverlappingRegions(c.gt, c.result, page), c.counts);
  }
}

TEST(HasNonZeroPixel, FindsAnyNonZeroSample) {
  cv::Mat lastSample = cv::Mat::zeros(3, 4, CV_8UC3);
  // Only the last channel of the last pixel is set, so a scan that stopped early or read one
  // channel would miss it.
  lastSample.at<cv::Vec3b>(2, 3) = cv::Vec3b(0, 0, 1);
  EXPECT_TRUE(hasNonZeroPixel(lastSample));
  EXPECT_FALSE(hasNonZeroPixel(cv::Mat::zeros(3, 4, CV_8UC3)));
  EXPECT_FALSE(hasNonZeroPixel(cv::Mat()));
  EXPECT_FALSE(hasNonZeroPixel(cv::Mat(0, 5, CV_8UC3)));
}

}  // namespace

}  // namespace segscore
