#include "measures/row_bits.h"

#include <gtest/gtest.h>

#include <random>

namespace segscore {

namespace {

// Ink bits and counts of row y of ink in their plainest form, to hold inkRowBits against.
void expectRowAsPlain(const RowBits& bits, const cv::Mat& ink, int y) {
  const std::uint64_t* row = bits.row(y);
  const std::uint32_t* before =
      bits.before.data() + static_cast<std::size_t>(y - bits.top) * (bits.words + 1);
  std::uint32_t count = 0;
  for (int x = 0; x < bits.words * 64; ++x) {
    if (x % 64 == 0) {
      ASSERT_EQ(before[x / 64], count) << "row " << y << ", word " << x / 64;
    }
    const bool set = (row[x / 64] >> (x % 64)) & 1;
    const bool isInk = x < ink.cols && ink.at<uchar>(y, x) == 0;
    ASSERT_EQ(set, isInk) << "row " << y << ", column " << x << ", width " << ink.cols;
    count += set;
  }
  EXPECT_EQ(before[bits.words], count) << "row " << y;
}

}  // namespace

// Widths around the 16-byte steps and the 64-pixel words, pages cut out of wider ones (rows
// that start anywhere in memory), any byte but 0 taken for paper.
TEST(InkRowBits, EqualsThePlainBitOfEveryPixel) {
  std::mt19937 random(38);
  for (int width : {1, 15, 16, 17, 63, 64, 65, 80, 127, 128, 129, 200, 257}) {
    for (int offset : {0, 1, 7}) {
      cv::Mat wide(9, width + offset + 3, CV_8UC1);
      for (int y = 0; y < wide.rows; ++y)
        for (int x = 0; x < wide.cols; ++x) {
          const unsigned r = random() % 4;
          wide.at<uchar>(y, x) = r == 0 ? 0 : r == 1 ? 255 : static_cast<uchar>(random() % 256);
        }
      const cv::Mat ink = wide(cv::Rect(offset, 0, width, wide.rows));
      const RowBits bits = inkRowBits(ink, 2, 6);
      ASSERT_EQ(bits.words, (width + 63) / 64);
      for (int y = 2; y < 8; ++y) expectRowAsPlain(bits, ink, y);
    }
  }
}

}  // namespace segscore
