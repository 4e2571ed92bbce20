#include "pagegen/synthetic_page.h"

#include <gtest/gtest.h>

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
        for (const cv::Point& p : region) ASSERT_TRUE(onPage.contains(p)) << p;
    }
  }
}

TEST(SyntheticPage, RegionsThatCannotFitAreRefused) {
  EXPECT_THROW(requireRegionsFit(cv::Size(2480, 3508), 20000), std::invalid_argument);
  EXPECT_NO_THROW(requireRegionsFit(cv::Size(2480, 3508), 12000));
}

}  // namespace

}  // namespace segscore
