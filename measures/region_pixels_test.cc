#include "measures/region_pixels.h"

#include "measures/page_ink.h"
#include "measures/test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <random>

namespace segscore {

namespace {

// collectRegionPixels composed literally from the single-mask operations: for each region
// the area test, then a page-size mask and a scan of the whole page. An outline without
// points holds no ink. kept receives the positions of the survivors in the list as passed.
RegionPixels literalCollectRegionPixels(ContourList& regions, cv::Mat page,
                                        std::vector<int>& kept) {
  RegionPixels result;
  kept.clear();
  std::size_t i = 0;
  for (int position = 0; i < regions.size(); ++position) {
    const double limit = static_cast<double>(page.rows * page.cols) * MaxRegionAreaFraction;
    PixelList pixels;
    if (!regions[i].empty() && cv::contourArea(regions[i].parts.front(), false) <= limit) {
      pixels = maskForegroundPixels(drawRegionMask(regions, static_cast<int>(i), page), page);
    }
    if (pixels.empty()) {
      regions.erase(regions.begin() + i);
    } else {
      result.push_back(pixels);
      kept.push_back(position);
      ++i;
    }
  }
  return result;
}

TEST(CollectRegionPixels, AgreesWithThePageSizeMasks) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    const cv::Size size = randomPageSize(rng);
    const cv::Mat page = randomPage(rng, size);
    const ContourList regions = randomRegions(rng, size, randomInt(rng, 0, 10));

    ContourList literalRegions = regions;
    std::vector<int> literalKept;
    const RegionPixels expected = literalCollectRegionPixels(literalRegions, page, literalKept);

    ContourList fastRegions = regions;
    std::vector<int> kept;
    const RegionPixels pixels = collectRegionPixels(fastRegions, makeInkPage(page), &kept);
    ASSERT_EQ(pixels, expected);
    ASSERT_EQ(fastRegions, literalRegions);
    ASSERT_EQ(kept, literalKept);

    ContourList fromImage = regions;
    ASSERT_EQ(collectRegionPixels(fromImage, page), expected);
    ASSERT_EQ(fromImage, literalRegions);

    CountList counts;
    for (const PixelList& p : expected) counts.push_back(static_cast<int>(p.size()));
    ASSERT_EQ(countRegionPixels(pixels), counts);
  }
}

TEST(CollectRegionPixels, PrunesOversizedInklessAndEmptyRegions) {
  // A 20 x 20 page all ink except a paper square at columns and rows 14 to 17.
  cv::Mat page(20, 20, CV_8UC3, cv::Scalar::all(0));
  page(cv::Rect(14, 14, 4, 4)).setTo(cv::Scalar::all(255));
  const Contour kept = rectangle(1, 1, 2, 3);                       // 2 x 3 pixels of ink
  const Contour threeQuarters = rectangle(0, 0, 19, 15);            // area 19 * 15 = 285 < 300
  const Contour exactLimit = {{0, 0}, {20, 0}, {20, 15}, {0, 15}};  // area 300: kept
  const Contour overLimit = {{0, 0}, {20, 0}, {20, 16}, {0, 16}};   // area 320: removed
  const struct {
    const char* name;
    ContourList regions;
    std::vector<int> kept;
  } cases[] = {
      {"no regions", {}, {}},
      {"frame around the page", {rectangle(-1, -1, 20, 20), kept}, {1}},
      {"area at the limit is kept", {exactLimit, overLimit, threeQuarters}, {0, 2}},
      {"paper only", {kept, rectangle(14, 14, 17, 17), kept}, {0, 2}},
      {"off the page", {rectangle(20, 0, 25, 5), rectangle(-5, -5, -1, 30), kept}, {2}},
      {"no points", {{}, kept, {}}, {1}},
      {"first and last removed", {{}, kept, rectangle(30, 30, 40, 40)}, {1}},
      {"duplicates both survive", {kept, kept}, {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ContourList regions = c.regions;
    std::vector<int> survivors;
    const RegionPixels pixels = collectRegionPixels(regions, makeInkPage(page), &survivors);
    EXPECT_EQ(survivors, c.kept);
    ContourList expected;
    for (int k : c.kept) expected.push_back(c.regions[k]);
    EXPECT_EQ(regions, expected);
    ASSERT_EQ(pixels.size(), expected.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      if (expected[i] == kept) {
        EXPECT_EQ(pixels[i], (PixelList{{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}}));
      }
    }
  }
}

// The area a region is pruned by: a polygon's, the sum of several polygons' (overlapping or
// not), a mask's pixel count (its rectangles' corners are pixels of it).
TEST(RegionArea, PolygonsSumTheirAreasMasksCountTheirPixels) {
  const Polygon square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};  // 100; paints 11 x 11 pixels
  Contour twoSquares(square);
  twoSquares.parts.push_back(square);
  Contour mask(Polygon{{0, 0}, {3, 0}, {3, 1}, {0, 1}});  // 4 x 2 pixels
  mask.mask = true;
  Contour twoRectangles = mask;
  twoRectangles.parts.push_back({{5, 0}, {5, 0}, {5, 9}, {5, 9}});  // one column of 10
  const struct {
    const char* name;
    Contour region;
    double area;
  } cases[] = {{"polygon", Contour(square), 100},
               {"two polygons", twoSquares, 200},
               {"a mask of one rectangle", mask, 8},
               {"a mask of two", twoRectangles, 18}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(regionArea(c.region), c.area);
  }
  // Above three quarters of a page of 18 pixels: 18 is, 8 is not.
  EXPECT_TRUE(isOversized(twoRectangles, cv::Size(6, 3)));
  EXPECT_FALSE(isOversized(mask, cv::Size(6, 3)));
}

TEST(SelectRegions, SplitsByLabelKeepingOrder) {
  const ContourList contours = {{{0, 0}}, {{1, 1}}, {{2, 2}}, {{3, 3}}, {{4, 4}}, {{5, 5}}};
  const LabelList labels = {1, 0, 2, -1, 1, 0, 1};  // one label more than contours
  EXPECT_EQ(selectTextRegions(contours, labels), (ContourList{{{0, 0}}, {{4, 4}}}));
  EXPECT_EQ(selectNonTextRegions(contours, labels), (ContourList{{{1, 1}}, {{5, 5}}}));
  EXPECT_TRUE(selectTextRegions({}, {}).empty());
}

}  // namespace

}  // namespace segscore
