#include "measures/region_box.h"

#include "measures/polygon_fill.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace segscore {

namespace {

std::uint64_t loadWord(const uchar* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

}  // namespace

cv::Rect clippedBoundingBox(const Contour& region, cv::Size pageSize) {
  if (region.empty()) return cv::Rect();
  // 64 bits: the width of a box spanning huge coordinates does not fit an int.
  std::int64_t minX = INT64_MAX, maxX = INT64_MIN, minY = INT64_MAX, maxY = INT64_MIN;
  const auto take = [&](const Polygon& part) {
    for (const cv::Point& p : part) {
      minX = std::min<std::int64_t>(minX, p.x);
      maxX = std::max<std::int64_t>(maxX, p.x);
      minY = std::min<std::int64_t>(minY, p.y);
      maxY = std::max<std::int64_t>(maxY, p.y);
    }
  };
  for (const Polygon& part : region.parts) take(part);
  const std::int64_t left = std::max<std::int64_t>(minX, 0);
  const std::int64_t right = std::min<std::int64_t>(maxX, pageSize.width - 1);
  const std::int64_t top = std::max<std::int64_t>(minY, 0);
  const std::int64_t bottom = std::min<std::int64_t>(maxY, pageSize.height - 1);
  if (left > right || top > bottom) return cv::Rect();
  return cv::Rect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left + 1),
                  static_cast<int>(bottom - top + 1));
}

RegionBox paintRegionBox(const Contour& region, cv::Size pageSize) {
  RegionBox painted;
  painted.box = clippedBoundingBox(region, pageSize);
  if (painted.box.empty()) return painted;
  painted.mask = cv::Mat::zeros(painted.box.size(), CV_8UC1);
  // The drawing call paints nothing outside a polygon's bounding box, so the box holds all.
  fillRegionWindow(region, pageSize, painted.box, painted.mask);
  return painted;
}

std::vector<Polygon> drawnOutlines(const Contour& region, cv::Size pageSize) {
  if (region.empty()) return {};
  if (!region.mask) return region.parts;
  RegionBox painted = paintRegionBox(region, pageSize);
  std::vector<Polygon> borders;
  if (painted.box.empty()) return borders;
  cv::findContours(painted.mask, borders, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE, painted.box.tl());
  return borders;
}

RegionBox paintRegionBox(const ContourList& regions, int index, cv::Size pageSize) {
  return paintRegionBox(regions[index], pageSize);
}

namespace {

// Calls keep(x, y) for every painted ink pixel of the box, row by row, in memory order.
template <typename Keep>
void forEachPaintedInk(const RegionBox& region, const cv::Mat& ink, Keep keep) {
  const cv::Rect& box = region.box;
  for (int y = 0; y < box.height; ++y) {
    const uchar* painted = region.mask.ptr<uchar>(y);
    const uchar* page = ink.ptr<uchar>(box.y + y) + box.x;
    if (y + 2 < box.height) {
      // The page's rows lie far apart: fetch a later row's stretch ahead of its scan.
      for (int at = 0; at < box.width; at += 64) __builtin_prefetch(page + 2 * ink.step + at);
    }
    int x = 0;
    // Both images hold only 0 and 255, so the bytes of painted & ~page are 0xFF exactly
    // at painted ink. Eight at a time: a full word is eight pixels in a row (solid ink),
    // otherwise its set bytes are found by counting trailing zeros of their top bits.
    for (; x + 8 <= box.width; x += 8) {
      const std::uint64_t word = loadWord(painted + x) & ~loadWord(page + x);
      if (word == ~std::uint64_t{0}) {
        for (int i = 0; i < 8; ++i) keep(x + i, y);
        continue;
      }
      for (std::uint64_t bits = word & 0x8080808080808080u; bits != 0; bits &= bits - 1) {
        keep(x + (__builtin_ctzll(bits) >> 3), y);
      }
    }
    for (; x < box.width; ++x) {
      if (painted[x] != 0 && page[x] == 0) keep(x, y);
    }
  }
}

}  // namespace

PixelList boxInkPixels(const RegionBox& region, const cv::Mat& ink) {
  const cv::Rect& box = region.box;
  if (box.empty()) return {};
  // Two passes: the first counts the pixels of each column, the second puts each pixel
  // straight into its place in column order; rows come top to bottom within a column.
  std::vector<int> columnStart(box.width + 1, 0);
  forEachPaintedInk(region, ink, [&](int x, int) { ++columnStart[x + 1]; });
  for (int x = 0; x < box.width; ++x) columnStart[x + 1] += columnStart[x];
  PixelList pixels(columnStart[box.width]);
  forEachPaintedInk(region, ink, [&](int x, int y) {
    pixels[columnStart[x]++] = cv::Point(x + box.x, y + box.y);
  });
  return pixels;
}

bool shareAPaintedPixel(const RegionBox& a, const RegionBox& b) {
  const cv::Rect common = a.box & b.box;
  if (common.empty()) return false;
  const int ax = common.x - a.box.x, bx = common.x - b.box.x;
  for (int y = common.y; y < common.y + common.height; ++y) {
    const uchar* rowA = a.mask.ptr<uchar>(y - a.box.y) + ax;
    const uchar* rowB = b.mask.ptr<uchar>(y - b.box.y) + bx;
    int x = 0;
    for (; x + 8 <= common.width; x += 8) {
      if ((loadWord(rowA + x) & loadWord(rowB + x)) != 0) return true;
    }
    for (; x < common.width; ++x) {
      if ((rowA[x] & rowB[x]) != 0) return true;
    }
  }
  return false;
}

RegionRuns paintedRuns(const RegionBox& region) {
  RegionRuns runs;
  runs.box = region.box;
  if (region.box.empty()) return runs;
  runs.rowStart.reserve(static_cast<std::size_t>(region.box.height) + 1);
  for (int y = 0; y < region.box.height; ++y) {
    runs.rowStart.push_back(static_cast<int>(runs.runs.size()));
    const uchar* row = region.mask.ptr<uchar>(y);
    const int width = region.box.width;
    // The mask holds only 0 and 255: eight bytes at a time are skipped while all are 0 and
    // taken while all are 255.
    for (int x = 0; x < width;) {
      while (x + 8 <= width && loadWord(row + x) == 0) x += 8;
      while (x < width && row[x] == 0) ++x;
      if (x == width) break;
      const int first = x;
      while (x + 8 <= width && loadWord(row + x) == ~std::uint64_t{0}) x += 8;
      while (x < width && row[x] != 0) ++x;
      runs.runs.emplace_back(first + region.box.x, x - 1 + region.box.x);
    }
  }
  runs.rowStart.push_back(static_cast<int>(runs.runs.size()));
  return runs;
}

bool shareAPaintedPixel(const RegionBox& a, const RegionRuns& b) {
  const cv::Rect common = a.box & b.box;
  if (common.empty()) return false;
  const int right = common.x + common.width - 1;
  for (int y = common.y; y < common.y + common.height; ++y) {
    const uchar* rowA = a.mask.ptr<uchar>(y - a.box.y);
    const int row = y - b.box.y;
    for (int r = b.rowStart[row]; r < b.rowStart[row + 1]; ++r) {
      // Columns of a's mask from here on.
      const int first = std::max(b.runs[r][0], common.x) - a.box.x;
      const int last = std::min(b.runs[r][1], right) - a.box.x;
      int x = first;
      for (; x + 8 <= last + 1; x += 8) {
        if (loadWord(rowA + x) != 0) return true;
      }
      for (; x <= last; ++x) {
        if (rowA[x] != 0) return true;
      }
    }
  }
  return false;
}

}  // namespace segscore
