/*
 * Checks the packed-label tallies against a slow, literal count and against hand-worked cases. The
 * random test draws lists of ground-truth, text and non-text pixels, works out each region's
 * expected pair from marker images, and compares both the whole-list tallies and the one-region
 * tallies with it. The two table-like tests fix what random lists on the page don't show by
 * themselves: points off the page, empty inputs and a position shared by two regions.
 */
#include "comparison/pixel_tallies.h"

#include "measures/page_ink.h"
#include "measures/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace segscore {

// Found by argument lookup only at global scope, where PixelTally lives.
static bool operator==(const PixelTally& a, const PixelTally& b) {
  return a.agreeing == b.agreeing && a.disagreeing == b.disagreeing;
}

// gtest prints a tally through this when an assertion fails, also inside a PixelTallyList.
static std::ostream& operator<<(std::ostream& out, const PixelTally& t) {
  return out << "(" << t.agreeing << ", " << t.disagreeing << ")";
}

namespace {

// The tally of one region composed literally: three page-size marker images, marked
// point by point, and a whole-page scan.
PixelTally literalTally(const PixelList& region, const RegionPixels& resultText,
                        const RegionPixels& resultNonText, cv::Size size, bool textRegion) {
  const cv::Vec3b colour(255, 0, 0);
  // Marking a position twice leaves the same colour, so repeated points count once here without
  // any sorting. The marking does no bounds check of its own: every point given must lie on the
  // page.
  cv::Mat marked[3] = {cv::Mat::zeros(size, CV_8UC3), cv::Mat::zeros(size, CV_8UC3),
                       cv::Mat::zeros(size, CV_8UC3)};
  for (const cv::Point& p : region) marked[0].at<cv::Vec3b>(p) = colour;
  for (const PixelList& list : resultText) {
    for (const cv::Point& p : list) marked[1].at<cv::Vec3b>(p) = colour;
  }
  for (const PixelList& list : resultNonText) {
    for (const cv::Point& p : list) marked[2].at<cv::Vec3b>(p) = colour;
  }
  int inText = 0, inNonText = 0;
  for (int x = 0; x < size.width; ++x) {
    for (int y = 0; y < size.height; ++y) {
      const bool inRegion = marked[0].at<cv::Vec3b>(y, x) == colour;
      // Text is asked first, so a position marked in both result images counts as text only.
      if (inRegion && marked[1].at<cv::Vec3b>(y, x) == colour) {
        ++inText;
      } else if (inRegion && marked[2].at<cv::Vec3b>(y, x) == colour) {
        ++inNonText;
      }
    }
  }
  // The same two counts serve both classes; only which of them agrees changes.
  return textRegion ? PixelTally{inText, inNonText} : PixelTally{inNonText, inText};
}

// Pixel lists on a page of size: the ink of generated regions, or scattered points,
// sometimes repeated and out of order.
RegionPixels randomPixelLists(std::mt19937& rng, cv::Size size, const cv::Mat& page) {
  const int count = randomInt(rng, 0, 6);
  if (randomInt(rng, 0, 1) == 0) {
    ContourList regions = randomRegions(rng, size, count);
    return collectRegionPixels(regions, page);
  }
  RegionPixels lists(count);
  for (PixelList& list : lists) {
    const int left = randomInt(rng, 0, size.width - 1), top = randomInt(rng, 0, size.height - 1);
    const int right = randomInt(rng, left, size.width - 1);
    const int bottom = randomInt(rng, top, size.height - 1);
    // Columns outside, rows inside: the points come in scan order, and skipping some leaves gaps
    // but keeps the order, so an untouched list takes the tally's path without sorting.
    for (int x = left; x <= right; ++x) {
      for (int y = top; y <= bottom; ++y) {
        if (randomInt(rng, 0, 2) != 0) list.emplace_back(x, y);
      }
    }
    // An empty list has no point to repeat, and the index range below would end at -1.
    const int repeats = list.empty() ? 0 : randomInt(rng, 0, 5);
    for (int r = 0; r < repeats; ++r) {
      // A point appended here never comes after the last one in scan order, so one repeat is
      // enough to send the list through sorting and removal of duplicates.
      list.push_back(list[randomInt(rng, 0, static_cast<int>(list.size()) - 1)]);
    }
    if (randomInt(rng, 0, 3) == 0) std::shuffle(list.begin(), list.end(), rng);
  }
  return lists;
}

TEST(TallyPixels, AgreesWithPageSizeMarkers) {
  // The fixed seed makes the trial number in the trace enough to find a failing case again.
  std::mt19937 rng(5);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    const cv::Size size = randomPageSize(rng);
    const cv::Mat page = randomPage(rng, size);
    const RegionPixels gt = randomPixelLists(rng, size, page);
    const RegionPixels text = randomPixelLists(rng, size, page);
    const RegionPixels nonText = randomPixelLists(rng, size, page);

    PixelTallyList expectedText, expectedNonText;
    for (const PixelList& region : gt) {
      expectedText.push_back(literalTally(region, text, nonText, size, true));
      expectedNonText.push_back(literalTally(region, text, nonText, size, false));
    }
    ASSERT_EQ(tallyTextPixels(gt, text, nonText, page), expectedText);
    ASSERT_EQ(tallyNonTextPixels(gt, text, nonText, page), expectedNonText);
    // One region tallied alone must give the same pair as its entry in the whole list.
    for (std::size_t i = 0; i < gt.size(); ++i) {
      ASSERT_EQ(tallyTextRegionPixels(gt[i], text, nonText, page), expectedText[i]);
      ASSERT_EQ(tallyNonTextRegionPixels(gt[i], text, nonText, page), expectedNonText[i]);
    }
  }
}

TEST(TallyPixels, TextWinsRepeatsCountOnceAndOthersCountNowhere) {
  // Six rows by eight columns, so x = 8 and y = 6 are the first positions off the page.
  const cv::Mat page(6, 8, CV_8UC3, cv::Scalar::all(255));
  const PixelList region = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {1, 0}};
  // (1,0) is in the non-text lists too, so its label has to end as text; (0,0) is held by two text
  // lists and still counts once.
  const RegionPixels text = {{{0, 0}}, {}, {{1, 0}, {0, 0}}};
  const RegionPixels nonText = {{{1, 0}, {2, 0}}, {{5, 5}}};
  // Seen as the other class, a region's two counts change places, so asNonText is asText reversed
  // in each row.
  const struct {
    const char* name;
    PixelList region;
    RegionPixels text, nonText;
    PixelTally asText, asNonText;
  } cases[] = {
      // (0,0) and (1,0) text, (2,0) non-text, (3,0) unlabelled; (1,0) given twice.
      {"mixed", region, text, nonText, {2, 1}, {1, 2}},
      {"no result", region, {}, {}, {0, 0}, {0, 0}},
      {"all text", region, {region}, {}, {4, 0}, {0, 4}},
      {"all non-text", region, {}, {region}, {0, 4}, {4, 0}},
      {"text and non-text", region, {region}, {region}, {4, 0}, {0, 4}},
      {"empty region", {}, text, nonText, {0, 0}, {0, 0}},
      {"points off the page",
       {{-1, 0}, {8, 0}, {0, 6}, {0, 0}},
       {{{0, 0}, {-1, 0}}},
       {},
       {1, 0},
       {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tallyTextRegionPixels(c.region, c.text, c.nonText, page), c.asText);
    EXPECT_EQ(tallyNonTextRegionPixels(c.region, c.text, c.nonText, page), c.asNonText);
  }
}

TEST(TallyPixels, EachRegionCountsSharedPositionsAndNoRegionsGiveNoTallies) {
  const cv::Mat page(4, 4, CV_8UC3, cv::Scalar::all(255));
  // (1,2) belongs to both regions and counts in each: the first has (1,1) unlabelled and gives {1,
  // 0}, the second has both points labelled text and gives {2, 0}.
  const RegionPixels gt = {{{1, 1}, {1, 2}}, {{1, 2}, {2, 2}}};
  const RegionPixels text = {{{1, 2}, {2, 2}}};
  EXPECT_EQ(tallyTextPixels(gt, text, {}, page), (PixelTallyList{{1, 0}, {2, 0}}));
  EXPECT_TRUE(tallyTextPixels({}, text, {}, page).empty());
  EXPECT_TRUE(tallyNonTextPixels({}, text, {}, page).empty());
}

}  // namespace

}  // namespace segscore
