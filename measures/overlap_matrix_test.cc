#include "measures/overlap_matrix.h"

#include "measures/page_ink.h"
#include "measures/test_support.h"

#include <gtest/gtest.h>

#include <random>

namespace segscore {

namespace {

// buildOverlapMatrix composed literally: two page-size masks and a whole-page scan per
// pair. An outline without points shares no ink.
OverlapMatrix literalOverlapMatrix(const ContourList& rows, const ContourList& columns,
                                   cv::Mat page) {
  OverlapMatrix matrix(rows.size(), std::vector<int>(columns.size(), 0));
  for (std::size_t a = 0; a < rows.size(); ++a) {
    for (std::size_t b = 0; b < columns.size(); ++b) {
      if (rows[a].empty() || columns[b].empty()) continue;
      matrix[a][b] = static_cast<int>(
          overlapForegroundPixels(drawRegionMask(rows, static_cast<int>(a), page),
                                  drawRegionMask(columns, static_cast<int>(b), page), page)
              .size());
    }
  }
  return matrix;
}

TEST(BuildOverlapMatrix, AgreesWithThePageSizeMasks) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    const cv::Size size = randomPageSize(rng);
    const cv::Mat page = randomPage(rng, size);
    const ContourList rows = randomRegions(rng, size, randomInt(rng, 0, 8));
    ContourList columns = randomRegions(rng, size, randomInt(rng, 0, 8));
    // Some regions of the first list recur in the second, in their own place.
    for (const Contour& c : rows) {
      if (randomInt(rng, 0, 3) == 0) {
        columns.insert(columns.begin() + randomInt(rng, 0, static_cast<int>(columns.size())), c);
      }
    }
    const OverlapMatrix expected = literalOverlapMatrix(rows, columns, page);
    ASSERT_EQ(buildOverlapMatrix(rows, columns, page), expected);
    ASSERT_EQ(buildOverlapMatrix(rows, columns, makeInkPage(page)), expected);
    ASSERT_EQ(transposeMatrix(expected, columns.size()), literalOverlapMatrix(columns, rows, page));

    // From the ink pixels of the pruned lists.
    ContourList prunedRows = rows, prunedColumns = columns;
    const RegionPixels rowPixels = collectRegionPixels(prunedRows, page);
    const RegionPixels columnPixels = collectRegionPixels(prunedColumns, page);
    ASSERT_EQ(buildOverlapMatrix(rowPixels, columnPixels),
              literalOverlapMatrix(prunedRows, prunedColumns, page));
  }
}

TEST(BuildOverlapMatrix, SharedBoundaryAndIdenticalRegions) {
  cv::Mat page(10, 10, CV_8UC3, cv::Scalar::all(255));
  page(cv::Rect(4, 0, 1, 10)).setTo(cv::Scalar::all(0));  // ink down column 4
  page(cv::Rect(1, 1, 2, 2)).setTo(cv::Scalar::all(0));
  const Contour left = {{0, 0}, {4, 0}, {4, 9}, {0, 9}};
  const Contour right = {{4, 2}, {8, 2}, {8, 6}, {4, 6}};
  // left holds 10 + 4 ink pixels; it shares column 4, rows 2 to 6, with right.
  EXPECT_EQ(buildOverlapMatrix(ContourList{left, right}, ContourList{left, right, {}}, page),
            (OverlapMatrix{{14, 5, 0}, {5, 5, 0}}));
  EXPECT_EQ(buildOverlapMatrix(ContourList{left, left, left}, ContourList{}, page),
            (OverlapMatrix{{}, {}, {}}));
  EXPECT_TRUE(buildOverlapMatrix(ContourList{}, ContourList{left}, page).empty());
}

TEST(TransposeMatrix, ExchangesRowsAndColumns) {
  EXPECT_EQ(transposeMatrix({{1, 2, 3}, {4, 5, 6}}), (OverlapMatrix{{1, 4}, {2, 5}, {3, 6}}));
  EXPECT_EQ(transposeMatrix({{1, 2, 3}, {4, 5, 6}}, 3), (OverlapMatrix{{1, 4}, {2, 5}, {3, 6}}));
  EXPECT_EQ(transposeMatrix({{}, {}, {}}), OverlapMatrix{});
  EXPECT_EQ(transposeMatrix({}), OverlapMatrix{});
  // No rows: every region of the second list gets an empty row, so it overlaps nothing.
  const OverlapMatrix noRows = transposeMatrix({}, 2);
  EXPECT_EQ(noRows, (OverlapMatrix{{}, {}}));
  EXPECT_EQ(countOverlaps(noRows), (CountList{0, 0}));
  // Larger than the tiles it is copied by, in neither direction a whole number of them.
  OverlapMatrix large(150, std::vector<int>(131));
  for (std::size_t a = 0; a < large.size(); ++a) {
    for (std::size_t b = 0; b < large[a].size(); ++b) large[a][b] = static_cast<int>(a * 1000 + b);
  }
  const OverlapMatrix transposed = transposeMatrix(large);
  ASSERT_EQ(transposed.size(), 131u);
  for (std::size_t b = 0; b < transposed.size(); ++b) {
    ASSERT_EQ(transposed[b].size(), 150u);
    for (std::size_t a = 0; a < transposed[b].size(); ++a) ASSERT_EQ(transposed[b][a], large[a][b]);
  }
}

TEST(DerivedCounts, CountOverlapsExtraOverlapsAndCoverage) {
  EXPECT_EQ(countOverlaps({{0, 5, 0, 1}, {}, {0, 0}, {3, 3, 3}}), (CountList{2, 0, 0, 3}));
  EXPECT_EQ(countExtraOverlaps({0, 1, 3, -2}), (CountList{0, 0, 2, -2}));
  const struct {
    CountList counts;
    OverlapMatrix matrix;
    RatioList ratios;
  } cases[] = {
      {{10}, {{4, 3}}, {0.7}},
      {{4}, {{3, 2}}, {1.25}},
      {{5, 2}, {{}, {0, 0}}, {0.0, 0.0}},
      {{}, {}, {}},
      {{4}, {{1}, {99}}, {0.25}},  // counts bound the rows read
  };
  for (const auto& c : cases) {
    EXPECT_EQ(coverageRatios(c.counts, c.matrix), c.ratios);
  }
}

}  // namespace

}  // namespace segscore
