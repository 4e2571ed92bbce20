// The reading-order figures of whole evaluations: every real page that has a ReadingOrder,
// scored against itself, read in its own order or shuffled.
#include "evaluation/page_reading_order.h"

#include "images/page_image.h"
#include "regionfiles/region_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace segscore {

namespace {

// The file with its regions in reverse file order and its order naming the same regions, as
// the file with its region elements reversed reads (its ReadingOrder names them by id).
RegionFile reversed(const RegionFile& file) {
  RegionFile out = file;
  const int n = static_cast<int>(file.regions.size());
  std::reverse(out.regions.begin(), out.regions.end());
  for (ReadingOrder::Group& group : out.order.groups)
    for (int& m : group.members)
      if (m >= 0) m = n - 1 - m;
  return out;
}

void expectOnes(const ReadingOrderFigures& f) {
  ASSERT_TRUE(f.agreement && f.tau && f.kept);
  EXPECT_EQ(*f.agreement, 1.0);
  EXPECT_EQ(*f.tau, 1.0);
  EXPECT_EQ(*f.kept, 1.0);
  EXPECT_GT(f.comparablePairs, 0);
  EXPECT_EQ(f.comparablePairs, f.concordantPairs);
}

}  // namespace

// Ground-truth regions 1 and 2, matched to results 1 and 2 and read in that order on both
// sides; region 2 also has a link that nesting explains, to result 3, which the result reads
// first. Counted, that link would make pairs read in the other order.
TEST(PageReadingOrder, LinksThatNestingExplainsCountInNoFigure) {
  const auto account = [](std::vector<MatchLink> links) {
    RegionAccount a;
    a.match = MatchStatus::kMatched;
    a.links = std::move(links);
    return a;
  };
  const std::vector<RegionAccount> groundTruth = {
      account({{1, 10, 1.0, false}}), account({{2, 10, 1.0, false}, {3, 40, 0.5, true}})};
  const std::vector<RegionAccount> result = {account({{1, 10, 1.0, false}}),
                                             account({{2, 10, 1.0, false}}), RegionAccount{}};
  ReadingOrder resultOrder = fileOrder(3);
  std::rotate(resultOrder.groups[0].members.rbegin(), resultOrder.groups[0].members.rbegin() + 1,
              resultOrder.groups[0].members.rend());  // 3, 1, 2
  const ReadingOrderFigures f = accountReadingOrder(fileOrder(2), resultOrder, groundTruth, result);
  ASSERT_TRUE(f.agreement && f.tau);
  EXPECT_EQ(*f.agreement, 1.0);
  EXPECT_EQ(f.pairWeight, 100.0);
  EXPECT_EQ(*f.tau, 1.0);
  EXPECT_EQ(matchedCounterpart(groundTruth[1]), 1);
}

TEST(PageReadingOrder, EveryRealPageWithAReadingOrderAgainstItselfGivesOne) {
  const std::string root = SEGSCORE_SOURCE_DIR;
  const std::string workspace = root + "/testdata/ocrd-workspace/";
  const struct {
    std::string page, image;
  } cases[] = {
      {root + "/testdata/realpages/PAGE_0017_PAGE.xml",
       root + "/testdata/realpages/INPUT_0017.tif"},
      {workspace + "OCR-D-GT-PAGE/PAGE_0017_PAGE.xml", root + "/testdata/realpages/INPUT_0017.tif"},
      {workspace + "OCR-D-GT-PAGE/PAGE_0020_PAGE.xml", workspace + "OCR-D-IMG/INPUT_0020.tif"},
      {root + "/regionfiles/testdata/PAGE_0020_PAGE.xml", workspace + "OCR-D-IMG/INPUT_0020.tif"},
      {workspace + "OCR-D-SEG-BLOCK-tesseract/OCR-D-SEG-BLOCK-tesseract_0001.xml",
       root + "/testdata/realpages/INPUT_0017.tif"},
      {workspace + "OCR-D-SEG-BLOCK-tesseract/OCR-D-SEG-BLOCK-tesseract_0002.xml",
       workspace + "OCR-D-IMG/INPUT_0020.tif"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    const RegionFile page = readRegionFile(c.page, ReadOptions{});
    ASSERT_EQ(page.order.source, OrderSource::kReadingOrder);
    const cv::Mat image = readPageImage(c.image).pixels;
    PageEvaluation same = evaluateRegions(image, page.regions, page.regions);
    addReadingOrder(same, page, page, false);
    expectOnes(same.readingOrder);

    // Shuffling the region elements of a file with a ReadingOrder changes nothing.
    const RegionFile shuffled = reversed(page);
    PageEvaluation againstShuffled = evaluateRegions(image, page.regions, shuffled.regions);
    addReadingOrder(againstShuffled, page, shuffled, false);
    expectOnes(againstShuffled.readingOrder);
    EXPECT_EQ(againstShuffled.readingOrder.pairWeight, same.readingOrder.pairWeight);

    // Without its ReadingOrder the result is read in file order, which shuffling changes.
    RegionFile inFileOrder = shuffled;
    inFileOrder.order = {};
    addReadingOrder(againstShuffled, page, inFileOrder, false);
    EXPECT_EQ(againstShuffled.resultOrder.source, OrderSource::kFileOrder);
    ASSERT_TRUE(againstShuffled.readingOrder.agreement);
    EXPECT_LT(*againstShuffled.readingOrder.agreement, 0.5);

    // A ground truth without an order has no figures, unless its file order is taken.
    RegionFile noOrder = page;
    noOrder.order = {};
    addReadingOrder(same, noOrder, page, false);
    EXPECT_FALSE(same.readingOrder.agreement || same.readingOrder.tau || same.readingOrder.kept);
    EXPECT_EQ(same.groundTruthOrder.source, OrderSource::kNone);
    addReadingOrder(same, noOrder, noOrder, true);
    expectOnes(same.readingOrder);
  }
}

}  // namespace segscore
