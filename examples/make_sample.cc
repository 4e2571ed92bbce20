// Writes the sample evaluation of examples/: a page image with text and image regions, its
// PAGE ground truth and a segmentation result in the contour label format. The result is
// made to show every kind of figure: a region found as it is, a split, a merge, a missed
// caption, an image labelled as text and a false alarm on a page number.
//
// Usage: make_sample FOLDER   (writes FOLDER/page.png, FOLDER/page.xml, FOLDER/result.xml)
#include "pagegen/page_xml.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

using namespace segscore;

namespace {

struct Box {
  const char* kind;  // "TextRegion", "ImageRegion" or, for a result region, "text" / "image"
  const char* id;
  int x0, y0, x1, y1;
};

// The ground truth of the page.
const Box kGroundTruth[] = {
    {"TextRegion", "heading", 60, 40, 740, 100},
    {"TextRegion", "left-column", 60, 130, 380, 520},
    {"TextRegion", "right-top", 420, 130, 740, 300},
    {"TextRegion", "right-bottom", 420, 330, 740, 520},
    {"ImageRegion", "photo", 60, 560, 380, 860},
    {"ImageRegion", "chart", 420, 560, 740, 860},
    {"TextRegion", "caption", 60, 890, 740, 930},
};

// A result: the heading found, the left column split in two, the right column merged into
// one, the photo found, the chart taken for text, the caption missed, and the page number
// (not in the ground truth) found as text.
const Box kResult[] = {
    {"text", "", 56, 36, 744, 104},   {"text", "", 60, 130, 380, 320},
    {"text", "", 60, 330, 380, 522},  {"text", "", 416, 126, 744, 524},
    {"image", "", 58, 556, 384, 864}, {"text", "", 420, 560, 740, 860},
    {"text", "", 380, 960, 420, 985},
};

void drawWords(cv::Mat& page, cv::RNG& rng, const Box& b, double scale) {
  static const char* kWords[] = {"layout", "page",  "region", "text",   "scan",  "of",
                                 "the",    "block", "ink",    "column", "paper", "a"};
  const int lineHeight = static_cast<int>(28 * scale);
  for (int y = b.y0 + lineHeight; y <= b.y1 - 4; y += lineHeight) {
    int x = b.x0 + 4;
    for (;;) {
      const std::string word = kWords[rng.uniform(0, 12)];
      int baseline = 0;
      const cv::Size size =
          cv::getTextSize(word, cv::FONT_HERSHEY_SIMPLEX, 0.6 * scale, 1, &baseline);
      if (x + size.width > b.x1 - 4) break;
      cv::putText(page, word, {x, y}, cv::FONT_HERSHEY_SIMPLEX, 0.6 * scale, {20, 20, 20}, 2,
                  cv::LINE_AA);
      x += size.width + 12;
    }
  }
}

void drawPhoto(cv::Mat& page, const Box& b) {
  const cv::Rect r(b.x0 + 10, b.y0 + 10, b.x1 - b.x0 - 20, b.y1 - b.y0 - 20);
  cv::rectangle(page, r, {60, 60, 60}, cv::FILLED);
  cv::circle(page, (r.tl() + r.br()) / 2, r.height / 3, {210, 210, 210}, cv::FILLED);
  cv::circle(page, (r.tl() + r.br()) / 2, r.height / 6, {30, 30, 30}, cv::FILLED);
}

void drawChart(cv::Mat& page, const Box& b) {
  cv::line(page, {b.x0 + 20, b.y1 - 20}, {b.x1 - 20, b.y1 - 20}, {0, 0, 0}, 3);
  cv::line(page, {b.x0 + 20, b.y0 + 20}, {b.x0 + 20, b.y1 - 20}, {0, 0, 0}, 3);
  for (int i = 0; i < 6; ++i) {
    const int h = 40 + 35 * ((i * 7) % 6);
    cv::rectangle(page, cv::Rect(b.x0 + 45 + i * 45, b.y1 - 20 - h, 28, h), {40, 40, 40},
                  cv::FILLED);
  }
}

bool writeText(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_sample FOLDER\n";
    return 2;
  }
  const std::string folder = argv[1];

  cv::Mat page(1000, 800, CV_8UC3, cv::Scalar(245, 245, 240));
  cv::RNG rng(1784);
  drawWords(page, rng, kGroundTruth[0], 1.6);
  for (int i : {1, 2, 3}) drawWords(page, rng, kGroundTruth[i], 1.0);
  drawPhoto(page, kGroundTruth[4]);
  drawChart(page, kGroundTruth[5]);
  drawWords(page, rng, kGroundTruth[6], 0.8);
  cv::putText(page, "12", {384, 980}, cv::FONT_HERSHEY_SIMPLEX, 0.7, {20, 20, 20}, 2, cv::LINE_AA);

  PageHeader header;
  header.creator = "segscore make_sample";
  header.imageFilename = "page.png";
  header.imageWidth = page.cols;
  header.imageHeight = page.rows;
  std::vector<PageRegion> regions;
  for (const Box& b : kGroundTruth)
    regions.push_back({b.kind, b.id, rectPoints(b.x0, b.y0, b.x1, b.y1)});
  const std::string gt = pageXml(header, regions);

  std::vector<LabelledRect> labelled;
  for (const Box& b : kResult)
    labelled.push_back({b.x0, b.y0, b.x1, b.y1, std::string(b.kind) == "text" ? 1 : 0});
  const std::string result = labelFileXml(labelled);

  if (!cv::imwrite(folder + "/page.png", page) || !writeText(folder + "/page.xml", gt) ||
      !writeText(folder + "/result.xml", result)) {
    std::cerr << "make_sample: cannot write into " << folder << "\n";
    return 1;
  }
  return 0;
}
