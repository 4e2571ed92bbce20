#include "measures/region_box.h"

#include "measures/page_ink.h"
#include "measures/test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <climits>
#include <random>
#include <string>

namespace segscore {

namespace {

// The page-size mask a painted box stands for: MaskColour inside the box where it is
// painted, zero everywhere else.
RegionMask unpackToPage(const RegionBox& painted, cv::Size size) {
  RegionMask page = cv::Mat::zeros(size, CV_8UC3);
  if (painted.box.empty()) return page;
  page(painted.box).setTo(MaskColour, painted.mask);
  return page;
}

std::string describe(const Contour& c) {
  std::string text;
  for (const cv::Point& p : c.parts.front())
    text += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
  return text.empty() ? "no points" : text;
}

// The page-size mask the runs stand for.
RegionMask unpackToPage(const RegionRuns& runs, cv::Size size) {
  RegionMask page = cv::Mat::zeros(size, CV_8UC3);
  for (int row = 0; row + 1 < static_cast<int>(runs.rowStart.size()); ++row) {
    for (int r = runs.rowStart[row]; r < runs.rowStart[row + 1]; ++r) {
      const int y = runs.box.y + row;
      cv::line(page, {runs.runs[r][0], y}, {runs.runs[r][1], y}, MaskColour);
    }
  }
  return page;
}

bool sameImage(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

TEST(PaintRegionBox, PaintsWhatTheWholePageMaskPaints) {
  std::mt19937 rng(20240611);
  for (int trial = 0; trial < 400; ++trial) {
    const cv::Size size = randomPageSize(rng);
    const cv::Mat page(size, CV_8UC3, cv::Scalar::all(255));
    const ContourList regions = randomRegions(rng, size, 8);
    std::vector<RegionBox> boxes;
    for (int i = 0; i < static_cast<int>(regions.size()); ++i) {
      const RegionBox painted = paintRegionBox(regions, i, size);
      boxes.push_back(painted);
      if (regions[i].empty()) {
        EXPECT_TRUE(painted.box.empty());
        continue;
      }
      SCOPED_TRACE(testing::Message() << "trial " << trial << ", page " << size << ", region "
                                      << describe(regions[i]));
      const RegionMask whole = drawRegionMask(regions, i, page);
      ASSERT_TRUE(sameImage(unpackToPage(painted, size), whole));
      ASSERT_EQ(shareAPaintedPixel(painted, painted), cv::countNonZero(whole.reshape(1)) > 0);
      ASSERT_TRUE(sameImage(unpackToPage(paintedRuns(painted), size), whole));
    }
    // Runs and masks answer alike whether two regions share a pixel.
    for (const RegionBox& a : boxes) {
      for (const RegionBox& b : boxes) {
        ASSERT_EQ(shareAPaintedPixel(a, paintedRuns(b)), shareAPaintedPixel(a, b));
      }
    }
  }
}

TEST(ClippedBoundingBox, ClipsAnyCoordinatesToThePage) {
  const cv::Size page(10, 8);
  const struct {
    Contour region;
    cv::Rect box;
  } cases[] = {
      {{}, cv::Rect()},
      {{{3, 4}}, cv::Rect(3, 4, 1, 1)},
      {{{2, 1}, {5, 6}}, cv::Rect(2, 1, 4, 6)},
      {{{-5, -5}, {20, 20}}, cv::Rect(0, 0, 10, 8)},
      {{{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}}, cv::Rect(0, 0, 10, 8)},
      {{{9, 7}, {INT_MAX, INT_MAX}}, cv::Rect(9, 7, 1, 1)},
      {{{10, 0}, {12, 5}}, cv::Rect()},
      {{{0, -3}, {5, -1}}, cv::Rect()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << describe(c.region));
    EXPECT_EQ(clippedBoundingBox(c.region, page), c.box);
  }
}

}  // namespace

// A region of several parts: its box holds every part; a picture draws each polygon, and of
// a mask the borders of its pixels, not its rectangles.
TEST(DrawnOutlines, EveryPolygonAndTheBordersOfAMask) {
  const cv::Size page(20, 20);
  Contour polygons(Polygon{{1, 1}, {3, 1}, {3, 3}});
  polygons.parts.push_back({{10, 12}, {14, 12}, {12, 30}});
  EXPECT_EQ(clippedBoundingBox(polygons, page), cv::Rect(1, 1, 14, 19));
  EXPECT_EQ(drawnOutlines(polygons, page),
            (std::vector<Polygon>{polygons.parts[0], polygons.parts[1]}));
  // Two rectangles side by side, columns 2-4 rows 5-6 and column 5 rows 5-8: one border.
  Contour mask(Polygon{{2, 5}, {4, 5}, {4, 6}, {2, 6}});
  mask.mask = true;
  mask.parts.push_back({{5, 5}, {5, 5}, {5, 8}, {5, 8}});
  EXPECT_EQ(drawnOutlines(mask, page),
            (std::vector<Polygon>{{{2, 5}, {2, 6}, {4, 6}, {5, 7}, {5, 8}, {5, 5}}}));
  EXPECT_TRUE(drawnOutlines(Contour(), page).empty());
}

}  // namespace segscore
