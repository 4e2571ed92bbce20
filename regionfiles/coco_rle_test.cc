#include "regionfiles/coco_rle.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <random>
#include <string>
#include <vector>

namespace segscore {

namespace {

// The run lengths of mask in COCO's order: column by column, top to bottom, from a run of 0s.
std::vector<std::uint32_t> countsOf(const cv::Mat& mask) {
  std::vector<std::uint32_t> counts{0};
  bool one = false;
  for (int x = 0; x < mask.cols; ++x)
    for (int y = 0; y < mask.rows; ++y) {
      if ((mask.at<uchar>(y, x) != 0) != one) {
        one = !one;
        counts.push_back(0);
      }
      ++counts.back();
    }
  return counts;
}

// The pixels the run lengths name, decoded plainly: pixel i is column i / h, row i % h.
cv::Mat decodePlainly(const std::vector<std::uint32_t>& counts, int h, int w) {
  cv::Mat mask = cv::Mat::zeros(h, w, CV_8UC1);
  std::size_t i = 0;
  for (std::size_t k = 0; k < counts.size(); ++k)
    for (std::uint32_t n = 0; n < counts[k]; ++n, ++i)
      if (k % 2 == 1) mask.at<uchar>(static_cast<int>(i % h), static_cast<int>(i / h)) = 255;
  return mask;
}

// COCO's compressed string of counts, written as its encoder writes it.
std::string compressed(const std::vector<std::uint32_t>& counts) {
  std::string text;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    long x = static_cast<long>(counts[i]);
    if (i > 2) x -= static_cast<long>(counts[i - 2]);
    for (bool more = true; more;) {
      char c = static_cast<char>(x & 0x1f);
      x >>= 5;
      more = (c & 0x10) ? x != -1 : x != 0;
      if (more) c |= 0x20;
      text += static_cast<char>(c + 48);
    }
  }
  return text;
}

// Each rectangle of the outline drawn alone by the drawing call, and checked to hold, in every
// row, a run of 1s of the mask from its first column to its last exactly.
cv::Mat drawRectangles(const Contour& outline, const cv::Mat& mask) {
  cv::Mat drawn = cv::Mat::zeros(mask.size(), CV_8UC1);
  if (outline.empty()) return drawn;
  const std::vector<Polygon>& parts = outline.parts;
  int area = 0;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const Polygon& r = parts[p];
    EXPECT_EQ(r.size(), 4u);
    EXPECT_TRUE(r[1].y == r[0].y && r[2].x == r[1].x && r[3].y == r[2].y && r[3].x == r[0].x);
    cv::drawContours(drawn, parts, static_cast<int>(p), cv::Scalar(255), cv::FILLED, cv::LINE_8);
    area += (r[1].x - r[0].x + 1) * (r[2].y - r[1].y + 1);
    for (int y = r[0].y; y <= r[2].y; ++y) {
      EXPECT_TRUE(r[0].x == 0 || mask.at<uchar>(y, r[0].x - 1) == 0) << "row " << y;
      EXPECT_TRUE(r[1].x == mask.cols - 1 || mask.at<uchar>(y, r[1].x + 1) == 0) << "row " << y;
    }
  }
  EXPECT_EQ(area, cv::countNonZero(drawn)) << "rectangles that overlap";
  return drawn;
}

}  // namespace

// Masks of blobs, stripes, single pixels and full columns; both forms of counts decode to the
// same runs, and the rectangles paint exactly the mask's pixels.
TEST(CocoRle, RectanglesPaintExactlyThePixelsOfBothForms) {
  std::mt19937 rng(53);
  for (int trial = 0; trial < 400; ++trial) {
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    const int h = std::uniform_int_distribution<int>(1, 24)(rng);
    const int w = std::uniform_int_distribution<int>(1, 24)(rng);
    cv::Mat mask = cv::Mat::zeros(h, w, CV_8UC1);
    switch (trial % 4) {
      case 0:  // noise
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) mask.at<uchar>(y, x) = rng() % 3 == 0 ? 255 : 0;
        break;
      case 1:  // blobs, which slanted outlines give
        for (int k = static_cast<int>(rng() % 4); k > 0; --k)
          cv::circle(mask, {static_cast<int>(rng() % w), static_cast<int>(rng() % h)},
                     static_cast<int>(rng() % 9), cv::Scalar(255), cv::FILLED);
        break;
      case 2:  // rectangles and full columns
        for (int k = static_cast<int>(rng() % 4); k > 0; --k)
          cv::rectangle(mask,
                        cv::Rect(static_cast<int>(rng() % w), 0, static_cast<int>(rng() % 4) + 1,
                                 static_cast<int>(rng() % (h + 1))),
                        cv::Scalar(255), cv::FILLED);
        break;
      default:  // every pixel or none
        if (rng() % 2) mask.setTo(255);
    }
    const std::vector<std::uint32_t> counts = countsOf(mask);
    ASSERT_EQ(cv::countNonZero(decodePlainly(counts, h, w) != mask), 0);
    ASSERT_EQ(decodeCompressedCounts(compressed(counts)), counts);
    const Contour outline = maskOutline(counts, h, w);
    EXPECT_TRUE(outline.mask);
    ASSERT_EQ(cv::countNonZero(drawRectangles(outline, mask) != mask), 0);
  }
}

TEST(CocoRle, DecodesCompressedCountsAsCocoWritesThem) {
  const struct {
    const char* text;
    std::vector<std::uint32_t> counts;
  } cases[] = {
      {"", {}},
      {"3212", {3, 2, 1, 4}},  // from the fourth on, the difference from two before
      {"051M", {0, 5, 1, 2}},  // 'M': -3, the last character's 0x10 its sign
      {"T3", {100}},           // 'T': 4 and another character; '3': 3 * 32
      {"0ooo?", {0, 524287}},  // the largest of four characters, 2^19 - 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decodeCompressedCounts(c.text), c.counts);
  }
  // A run of 0s, then two runs of 1s with no 0s between: one run of rows.
  EXPECT_EQ(maskOutline({1, 1, 0, 1, 2}, 5, 1).parts,
            (std::vector<Polygon>{{{0, 1}, {0, 1}, {0, 2}, {0, 2}}}));
  // A run of 1s that goes on into the next column (row 1 of column 0, then column 1): row 1's
  // run spans both columns, row 0's is column 1 alone.
  const Contour two = maskOutline({1, 3}, 2, 2);
  EXPECT_EQ(two.parts, (std::vector<Polygon>{{{1, 0}, {1, 0}, {1, 0}, {1, 0}},
                                             {{0, 1}, {1, 1}, {1, 1}, {0, 1}}}));
  EXPECT_TRUE(two.mask);
}

TEST(CocoRle, RefusesMalformedCounts) {
  const struct {
    const char* text;
    const char* message;
  } strings[] = {
      {"3~", "character 2 ('~') is not of COCO's compressed RLE (characters '0' to 'o')"},
      {"3 2", "character 2 (' ') is not of COCO's compressed RLE (characters '0' to 'o')"},
      {"3P", "it ends inside a run"},
      {"M", "run 1 has a negative length (-3)"},
      {"312M", "run 4 has a negative length (-2)"},  // -3 from run 2's 1
      {"ooooooo0", "run 1 is longer than any image"},
  };
  for (const auto& c : strings) {
    SCOPED_TRACE(c.text);
    try {
      decodeCompressedCounts(c.text);
      ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  try {
    maskOutline({3, 2, 5}, 3, 4);
    ADD_FAILURE() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), "the counts sum to 10, not h x w = 12");
  }
}

}  // namespace segscore
