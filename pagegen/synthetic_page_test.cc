#include "pagegen/synthetic_page.h"

#include "fileio/test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

namespace segscore {

namespace {

// Small pages and many regions, down to the smallest the dataset tool takes: every block of
// the ground truth lies on the page and the result has the regions asked for.
TEST(SyntheticPage, SmallPagesAndManyRegionsLayOutOnThePage) {
  struct Case {
    int width, height, regions;
  };
  for (const Case& c : {Case{200, 200, 5}, Case{300, 300, 4}, Case{200, 399, 40},
                        Case{200, 200, 150}, Case{2480, 3508, 12000}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.regions);
    SyntheticPageOptions options;
    options.size = cv::Size(c.width, c.height);
    options.groundTruthRegions = options.resultRegions = c.regions;
    for (unsigned seed = 1; seed <= 3; ++seed) {
      options.seed = seed;
      const SyntheticPage page = makeSyntheticPage(options);
      ASSERT_EQ(page.groundTruth.size(), static_cast<std::size_t>(c.regions));
      ASSERT_EQ(page.result.size(), static_cast<std::size_t>(c.regions));
      const cv::Rect onPage(cv::Point(0, 0), options.size);
      for (const Contour& region : page.groundTruth)
        for (const cv::Point& p : region.parts.front()) ASSERT_TRUE(onPage.contains(p)) << p;
    }
  }
}

// Columns so full that blocks raised to a row from less would run past the page's end (the
// last one's image block off the page, an image library assertion): the tallest give rows back.
TEST(SyntheticPage, FullColumnsStayOnThePage) {
  struct Case {
    int width, height, regions;
    unsigned seed;
  };
  for (const Case& c :
       {Case{200, 481, 1468, 34}, Case{200, 582, 1832, 100}, Case{200, 822, 2648, 664}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.regions);
    SyntheticPageOptions options;
    options.size = cv::Size(c.width, c.height);
    options.groundTruthRegions = options.resultRegions = c.regions;
    options.seed = c.seed;
    const SyntheticPage page = makeSyntheticPage(options);
    const cv::Rect onPage(cv::Point(0, 0), options.size);
    for (const Contour& region : page.groundTruth)
      for (const cv::Point& p : region.parts.front()) ASSERT_TRUE(onPage.contains(p)) << p;
  }
}

TEST(SyntheticPage, RegionsThatCannotFitAreRefused) {
  EXPECT_THROW(requireRegionsFit(cv::Size(2480, 3508), 20000), std::invalid_argument);
  EXPECT_NO_THROW(requireRegionsFit(cv::Size(2480, 3508), 12000));
  // A wide strip: its blocks take the rows the side margin would.
  EXPECT_NO_THROW(requireRegionsFit(cv::Size(20000, 300), 1200));
  EXPECT_EQ(messageOf<std::invalid_argument>([] { requireRegionsFit(cv::Size(20000, 300), 1201); }),
            "1201 regions do not fit a page of 20000 x 300 pixels: 301 blocks in a column, a row "
            "each at least");
}

// Every size and count that requireRegionsFit takes makes a page: the regions asked for,
// the ground truth's on the page.
TEST(SyntheticPage, EverySizeAndCountThatFitsMakesItsPage) {
  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    SyntheticPageOptions options;
    const int width = std::uniform_int_distribution<int>(200, 4000)(rng);
    const int height = std::uniform_int_distribution<int>(200, std::max(200, 2000000 / width))(rng);
    options.size = cv::Size(width, height);
    // Up to the most that fit (four columns of a row a block), often at the limit.
    int most = 1;
    while (most < 100000) {
      try {
        requireRegionsFit(options.size, most + 1);
      } catch (const std::invalid_argument&) {
        break;
      }
      ++most;
    }
    // Near the limit, where blocks of a row each come close to filling their column.
    const int near =
        std::max(1, static_cast<int>(most * std::uniform_real_distribution<double>(0.7, 1)(rng)));
    const int count = round % 3 == 0   ? most
                      : round % 3 == 1 ? near
                                       : std::uniform_int_distribution<int>(1, most)(rng);
    SCOPED_TRACE(testing::Message() << width << " x " << height << ", " << count << " of " << most);
    options.groundTruthRegions = options.resultRegions = count;
    options.seed = static_cast<unsigned>(round);
    const SyntheticPage page = makeSyntheticPage(options);
    ASSERT_EQ(page.groundTruth.size(), static_cast<std::size_t>(count));
    ASSERT_EQ(page.result.size(), static_cast<std::size_t>(count));
    const cv::Rect onPage(cv::Point(0, 0), options.size);
    for (const Contour& region : page.groundTruth)
      for (const cv::Point& p : region.parts.front()) ASSERT_TRUE(onPage.contains(p)) << p;
  }
}

}  // namespace

}  // namespace segscore
