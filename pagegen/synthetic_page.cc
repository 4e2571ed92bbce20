#include "pagegen/synthetic_page.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <string>

namespace segscore {

namespace {

int uniform(std::mt19937& rng, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(rng);
}

bool chance(std::mt19937& rng, double p) { return std::bernoulli_distribution(p)(rng); }

Contour outline(const cv::Rect& r) {
  return {r.tl(), {r.x + r.width - 1, r.y}, r.br() - cv::Point(1, 1), {r.x, r.y + r.height - 1}};
}

// A rectangle with its top-left corner notched: an L-shaped, concave outline. The notch of a
// block of one row reaches the row below it, but never past the page's last row.
Contour notchedOutline(const cv::Rect& r, cv::Size page, std::mt19937& rng) {
  const int nx = std::min(uniform(rng, 1, std::max(1, r.width / 3)), page.width - 1 - r.x);
  const int ny = std::min(uniform(rng, 1, std::max(1, r.height / 3)), page.height - 1 - r.y);
  const int right = r.x + r.width - 1, bottom = r.y + r.height - 1;
  return {{r.x + nx, r.y}, {right, r.y},    {right, bottom},
          {r.x, bottom},   {r.x, r.y + ny}, {r.x + nx, r.y + ny}};
}

// One glyph: a few dark strokes in a box of the line's height.
void drawGlyph(cv::Mat& page, cv::Rect box, std::mt19937& rng) {
  const cv::Scalar ink = cv::Scalar::all(uniform(rng, 10, 70));
  const int strokes = uniform(rng, 1, 3);
  const int thickness = std::max(1, box.height / 10);
  for (int s = 0; s < strokes; ++s) {
    switch (uniform(rng, 0, 2)) {
      case 0: {  // a stem; the foot drawn first, as the pages made so far have it
        const int foot = uniform(rng, 0, box.width - 1), head = uniform(rng, 0, box.width - 1);
        cv::line(page, {box.x + head, box.y}, {box.x + foot, box.y + box.height - 1}, ink,
                 thickness);
        break;
      }
      case 1:  // a bowl
        cv::ellipse(page, (box.tl() + box.br()) / 2, {box.width / 2, box.height / 3}, 0, 0,
                    uniform(rng, 180, 360), ink, thickness);
        break;
      default: {  // a bar; its right end drawn first
        const int right = uniform(rng, 0, box.height - 1), left = uniform(rng, 0, box.height - 1);
        cv::line(page, {box.x, box.y + left}, {box.x + box.width - 1, box.y + right}, ink,
                 thickness);
      }
    }
  }
}

void drawTextBlock(cv::Mat& page, const cv::Rect& block, std::mt19937& rng) {
  const int glyphHeight = std::clamp(block.height / 2, 8, uniform(rng, 18, 30));
  const int lineHeight = glyphHeight + glyphHeight / 2;
  for (int y = block.y + 2; y + glyphHeight <= block.y + block.height - 2; y += lineHeight) {
    int x = block.x + 2;
    const int lineEnd = block.x + block.width - 2 - (chance(rng, 0.3) ? block.width / 3 : 0);
    while (true) {
      const int width = uniform(rng, glyphHeight / 2, glyphHeight);
      if (x + width > lineEnd) break;
      drawGlyph(page, cv::Rect(x, y, width, glyphHeight), rng);
      x += width + uniform(rng, 2, 4);
      if (chance(rng, 0.18)) x += glyphHeight / 2;  // a word space
    }
  }
}

void drawImageBlock(cv::Mat& page, const cv::Rect& block, std::mt19937& rng) {
  cv::Mat area = page(block);
  area.setTo(cv::Scalar::all(uniform(rng, 120, 200)));
  const int blobs = 5 + block.area() / 4000;
  for (int i = 0; i < blobs; ++i) {
    // Drawn in a fixed order (a function's arguments have none): y, x, grey, radius.
    const int y = uniform(rng, 0, block.height - 1), x = uniform(rng, 0, block.width - 1);
    const int grey = uniform(rng, 0, 110);
    const int radius = uniform(rng, 3, std::max(4, std::min(block.width, block.height) / 6));
    cv::circle(area, cv::Point(x, y), radius, cv::Scalar::all(grey), cv::FILLED);
  }
}

int layoutColumns(int count) {
  return std::clamp(static_cast<int>(std::round(std::sqrt(count / 12.0))), 1, 4);
}

int mostInAColumn(int count) {
  const int columns = layoutColumns(count);
  return (count + columns - 1) / columns;
}

// The rows above and below the blocks: the side margin where the blocks fit with it; on a page
// too short for it (a wide strip), what the column of most blocks leaves, a row a block.
int verticalMargin(cv::Size size, int count) {
  return std::min(size.width / 20, std::max(0, (size.height - mostInAColumn(count)) / 2));
}

// Blocks laid out in columns, top to bottom, each column with its share of the count.
std::vector<cv::Rect> layOutBlocks(cv::Size size, int count, std::mt19937& rng) {
  requireRegionsFit(size, count);
  const int margin = size.width / 20;
  const int top = verticalMargin(size, count);
  const int columns = layoutColumns(count);
  const int gap = std::max(4, size.width / 150);
  const int columnWidth = (size.width - 2 * margin - (columns - 1) * gap) / columns;
  std::vector<cv::Rect> blocks;
  for (int c = 0; c < columns; ++c) {
    const int inColumn = count / columns + (c < count % columns ? 1 : 0);
    if (inColumn == 0) continue;
    // Random block heights, scaled to fill the column.
    std::vector<double> weights(inColumn);
    for (double& w : weights) w = uniform(rng, 1, 4);
    double total = 0;
    for (double w : weights) total += w;
    // Gaps shrink when the blocks would not fit with them, each block keeping a row at least.
    const int rows = size.height - 2 * top;
    const int columnGap = rows - (inColumn - 1) * gap >= inColumn
                              ? gap
                              : std::max(0, (rows - inColumn) / std::max(1, inColumn - 1));
    const int usable = rows - (inColumn - 1) * columnGap;
    std::vector<int> heights(inColumn);
    int end = top + (inColumn - 1) * columnGap;  // the row below the column's last block
    for (int b = 0; b < inColumn; ++b) {
      heights[b] = std::max(1, static_cast<int>(usable * weights[b] / total));
      end += heights[b];
    }
    // Blocks raised to a row from less may reach past the page's end: the tallest give rows
    // back until the column fits (every block keeps one, and one each always fits).
    while (end > size.height) {
      --*std::max_element(heights.begin(), heights.end());
      --end;
    }
    double y = top;
    for (int b = 0; b < inColumn; ++b) {
      const int height = heights[b];
      const int x = margin + c * (columnWidth + gap);
      const int width = columnWidth - (chance(rng, 0.2) ? uniform(rng, 0, columnWidth / 3) : 0);
      blocks.emplace_back(x, static_cast<int>(y), width, height);
      y += height + columnGap;
    }
  }
  return blocks;
}

cv::Rect shifted(const cv::Rect& r, std::mt19937& rng) {
  const int d = std::max(2, r.height / 12);
  // Drawn in a fixed order (a function's arguments have none): height, width, y, x.
  const int height = uniform(rng, -d, d), width = uniform(rng, -d, d);
  const int y = uniform(rng, -d, d), x = uniform(rng, -d, d);
  return cv::Rect(r.x + x, r.y + y, std::max(1, r.width + width), std::max(1, r.height + height));
}

}  // namespace

void requireRegionsFit(cv::Size size, int count) {
  const int most = mostInAColumn(count);
  if (size.height < most)
    throw std::invalid_argument(std::to_string(count) + " regions do not fit a page of " +
                                std::to_string(size.width) + " x " + std::to_string(size.height) +
                                " pixels: " + std::to_string(most) +
                                " blocks in a column, a row each at least");
}

SyntheticPage makeSyntheticPage(const SyntheticPageOptions& options) {
  std::mt19937 rng(options.seed);
  SyntheticPage page;
  page.image = cv::Mat(options.size, CV_8UC3, cv::Scalar(232, 240, 244));  // off-white paper
  const std::vector<cv::Rect> blocks = layOutBlocks(options.size, options.groundTruthRegions, rng);

  for (const cv::Rect& block : blocks) {
    const bool text = !chance(rng, 1.0 / 6);
    if (text) {
      drawTextBlock(page.image, block, rng);
    } else {
      drawImageBlock(page.image, block, rng);
    }
    page.groundTruth.push_back(chance(rng, 0.1) ? notchedOutline(block, options.size, rng)
                                                : outline(block));
    page.groundTruthLabels.push_back(text ? kTextLabel : kNonTextLabel);
  }
  // Speckle, as scanners leave it.
  for (int i = 0; i < options.size.area() / 2000; ++i) {
    const int x = uniform(rng, 0, options.size.width - 1);  // x first, as the pages have it
    const int y = uniform(rng, 0, options.size.height - 1);
    page.image.at<cv::Vec3b>(y, x) = cv::Vec3b(40, 40, 40);
  }

  // The result: walk the blocks and make each one's fate, then trim or pad to the count
  // asked for with false alarms.
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const cv::Rect& block = blocks[i];
    const int label = page.groundTruthLabels[i];
    const int fate = uniform(rng, 0, 19);
    if (fate == 0) continue;               // missed
    if (fate <= 2 && block.height >= 4) {  // split into an upper and a lower part
      const int cut = uniform(rng, block.height / 4, block.height * 3 / 4);
      page.result.push_back(outline(cv::Rect(block.x, block.y, block.width, cut)));
      page.result.push_back(
          outline(cv::Rect(block.x, block.y + cut, block.width, block.height - cut)));
      page.resultLabels.insert(page.resultLabels.end(), {label, label});
    } else if (fate <= 4 && i + 1 < blocks.size() && blocks[i + 1].x == block.x) {
      page.result.push_back(outline(block | blocks[i + 1]));  // merged with the next block
      page.resultLabels.push_back(label);
      ++i;
    } else {
      page.result.push_back(outline(shifted(block, rng)));
      const bool mislabelled = fate == 5;
      page.resultLabels.push_back(fate == 6 && chance(rng, 0.3) ? 2
                                  : mislabelled                 ? 1 - label
                                                                : label);
    }
  }
  while (static_cast<int>(page.result.size()) > options.resultRegions) {
    const int drop = uniform(rng, 0, static_cast<int>(page.result.size()) - 1);
    page.result.erase(page.result.begin() + drop);
    page.resultLabels.erase(page.resultLabels.begin() + drop);
  }
  while (static_cast<int>(page.result.size()) < options.resultRegions) {
    // A false alarm: a small box anywhere, a few of them reaching past the page's edge.
    // At least 20 pixels a side, or what a small page allows.
    const int wMax = std::max(1, options.size.width / 4),
              hMax = std::max(1, options.size.height / 20);
    const int w = uniform(rng, std::min(20, wMax), wMax);
    const int h = uniform(rng, std::min(20, hMax), hMax);
    const int y =
        uniform(rng, -h / 2, options.size.height - h / 2);  // y first, as the pages have it
    const int x = uniform(rng, -w / 2, options.size.width - w / 2);
    const cv::Rect box(x, y, w, h);
    page.result.push_back(outline(box));
    page.resultLabels.push_back(chance(rng, 0.7) ? kTextLabel : kNonTextLabel);
  }
  return page;
}

}  // namespace segscore
