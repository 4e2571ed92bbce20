#include "comparison/page_comparison.h"

#include "comparison/overlap_counts.h"
#include "measures/overlap_matrix.h"
#include "measures/region_box.h"
#include "measures/test_support.h"

#include <gtest/gtest.h>

#include <random>

namespace segscore {

static bool operator==(const SharedCount& a, const SharedCount& b) {
  return a.index == b.index && a.pixels == b.pixels;
}
static bool operator==(const PixelTally& a, const PixelTally& b) {
  return a.agreeing == b.agreeing && a.disagreeing == b.disagreeing;
}

namespace {

// The ink pixels of every region, none pruned, as the pixel-list measures take them.
RegionPixels inkOfEvery(const ContourList& regions, const InkPage& page) {
  RegionPixels pixels;
  for (const Contour& region : regions)
    pixels.push_back(boxInkPixels(paintRegionBox(region, page.size), page.ink));
  return pixels;
}

SharedCounts nonZeroEntries(const OverlapMatrix& matrix) {
  SharedCounts rows(matrix.size());
  for (std::size_t a = 0; a < matrix.size(); ++a)
    for (std::size_t b = 0; b < matrix[a].size(); ++b)
      if (matrix[a][b] > 0) rows[a].push_back({static_cast<int>(b), matrix[a][b]});
  return rows;
}

// Per region of result, the regions of gt whose painted boxes share a pixel.
MeetingRegions meetingOf(const ContourList& result, const ContourList& gt, cv::Size size) {
  MeetingRegions rows(result.size());
  for (std::size_t i = 0; i < result.size(); ++i) {
    const RegionBox r = paintRegionBox(result[i], size);
    for (std::size_t j = 0; j < gt.size(); ++j)
      if (shareAPaintedPixel(r, paintRegionBox(gt[j], size)))
        rows[i].push_back(static_cast<int>(j));
  }
  return rows;
}

CountList sizes(const MeetingRegions& rows) {
  CountList counts;
  for (const auto& row : rows) counts.push_back(static_cast<int>(row.size()));
  return counts;
}

// Regions for one list of a page, some copied from another list so that sides overlap.
ContourList regionsFor(std::mt19937& rng, cv::Size size, const ContourList& other) {
  ContourList regions = randomRegions(rng, size, randomInt(rng, 0, 8));
  for (const Contour& c : other)
    if (randomInt(rng, 0, 3) == 0) regions.push_back(c);
  return regions;
}

// Whatever the band budget (a band a row, a few rows, the whole page), the sweep gives
// exactly what the pixel lists give.
TEST(ComparePage, AgreesWithThePixelListsWhateverTheBands) {
  std::mt19937 rng(23);
  const std::int64_t budgets[] = {1, 3, 40, kBandRowBudget};
  for (int trial = 0; trial < 400; ++trial) {
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    const cv::Size size = randomPageSize(rng);
    const InkPage page = makeInkPage(randomPage(rng, size));
    const ContourList gtText = regionsFor(rng, size, {});
    const ContourList gtNonText = regionsFor(rng, size, gtText);
    const ContourList resultText = regionsFor(rng, size, gtText);
    const ContourList resultNonText = regionsFor(rng, size, gtNonText);
    const std::int64_t budget = budgets[trial % 4];
    const PageComparison c =
        comparePage(gtText, gtNonText, resultText, resultNonText, page, budget);

    const RegionPixels gtTextInk = inkOfEvery(gtText, page);
    const RegionPixels gtNonTextInk = inkOfEvery(gtNonText, page);
    const RegionPixels resultTextInk = inkOfEvery(resultText, page);
    const RegionPixels resultNonTextInk = inkOfEvery(resultNonText, page);
    ASSERT_EQ(c.gtTextInk, countRegionPixels(gtTextInk));
    ASSERT_EQ(c.gtNonTextInk, countRegionPixels(gtNonTextInk));
    ASSERT_EQ(c.resultTextInk, countRegionPixels(resultTextInk));
    ASSERT_EQ(c.resultNonTextInk, countRegionPixels(resultNonTextInk));
    ASSERT_EQ(c.textShared, nonZeroEntries(buildOverlapMatrix(gtTextInk, resultTextInk)));
    ASSERT_EQ(c.nonTextShared, nonZeroEntries(buildOverlapMatrix(gtNonTextInk, resultNonTextInk)));
    const cv::Mat image(size, CV_8UC1);
    ASSERT_EQ(c.textTallies, tallyTextPixels(gtTextInk, resultTextInk, resultNonTextInk, image));
    ASSERT_EQ(c.nonTextTallies,
              tallyNonTextPixels(gtNonTextInk, resultTextInk, resultNonTextInk, image));
    ASSERT_EQ(c.textOnText, meetingOf(resultText, gtText, size));
    ASSERT_EQ(c.textOnNonText, meetingOf(resultText, gtNonText, size));
    ASSERT_EQ(c.nonTextOnText, meetingOf(resultNonText, gtText, size));
    ASSERT_EQ(c.nonTextOnNonText, meetingOf(resultNonText, gtNonText, size));
    ASSERT_EQ(sizes(c.textOnNonText), countOverlappingRegions(gtNonText, resultText, image));

    // Each ink position's label bits, marked point by point from the pixel lists.
    cv::Mat expected = cv::Mat::zeros(size, CV_8UC1);
    for (const auto& [lists, label] : {std::pair{&resultNonTextInk, kLabelledNonTextPixel},
                                       std::pair{&resultTextInk, kLabelledTextPixel}})
      for (const PixelList& list : *lists)
        for (const cv::Point& p : list)
          expected.at<uchar>(p) = std::max<uchar>(expected.at<uchar>(p), label);
    for (const auto& [lists, bit] : {std::pair{&gtTextInk, kInGroundTruthText},
                                     std::pair{&gtNonTextInk, kInGroundTruthNonText}})
      for (const PixelList& list : *lists)
        for (const cv::Point& p : list) expected.at<uchar>(p) |= bit;
    const cv::Mat judged = judgePageInk(gtText, gtNonText, resultText, resultNonText, page, budget);
    ASSERT_EQ(cv::countNonZero(judged != expected), 0);
  }
}

TEST(PlanBands, BandsHoldTheBudgetUnlessARowAloneExceedsIt) {
  struct Case {
    std::vector<cv::Rect> boxes;
    int height;
    std::int64_t budget;
    std::vector<int> starts;
  };
  const Case cases[] = {
      {{}, 10, 1, {0, 10}},                                                   // no boxes: one band
      {{cv::Rect(0, 0, 5, 10)}, 10, 100, {0, 10}},                            // all fits
      {{cv::Rect(0, 0, 5, 10)}, 10, 4, {0, 4, 8, 10}},                        // four rows a band
      {{cv::Rect(0, 0, 5, 4), cv::Rect(0, 0, 5, 4)}, 6, 3, {0, 1, 2, 3, 6}},  // 2 a row
      {{cv::Rect(0, 2, 5, 2)}, 8, 1, {0, 3, 8}},  // rows without boxes join a band
  };
  for (const Case& c : cases) EXPECT_EQ(planBands(c.boxes, c.height, c.budget), c.starts);
}

}  // namespace

}  // namespace segscore
