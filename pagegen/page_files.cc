/*
 * Builds small test pages whose ink, ground truth and result are laid out together. Each writer
 * fixes its three file names through pageFiles, paints ink on a blank page in memory, then saves
 * the image, the PAGE text and the label text. Ink and region coordinates are chosen side by side
 * in the writer, so a change to one has to be matched in the other.
 */
#include "pagegen/page_files.h"

#include "fileio/file_text.h"
#include "pagegen/page_xml.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <vector>

namespace segscore {

cv::Mat blankPage(int width, int height) {
  // Mat takes rows before columns, so the height goes first.
  return cv::Mat(height, width, CV_8UC3, cv::Scalar(255, 255, 255));
}

void paintInk(cv::Mat& page, cv::Rect rect) {
  cv::rectangle(page, rect, cv::Scalar(0, 0, 0), cv::FILLED);
}

void savePage(const cv::Mat& page, const std::string& path) {
  // imwrite picks the format from the extension, so PNG comes from the .png name given by
  // pageFiles.
  if (!cv::imwrite(path, page)) throw std::runtime_error(path + ": cannot write the image");
}

namespace {

PageFiles pageFiles(const std::string& dir, const std::string& stem) {
  return {dir + "/" + stem + ".png", dir + "/" + stem + ".xml", dir + "/" + stem + "_result.xml"};
}

}  // namespace

PageFiles writeMixedPage(const std::string& dir, const std::string& stem) {
  const PageFiles files = pageFiles(dir, stem);
  cv::Mat page = blankPage(200, 300);
  // A Rect leaves out its right and bottom edge: this one covers x 10 to 29 and y 10 to 19, inside
  // the inclusive region 5,5 to 40,30.
  paintInk(page, cv::Rect(10, 10, 20, 10));
  paintInk(page, cv::Rect(100, 100, 10, 10));
  paintInk(page, cv::Rect(160, 260, 10, 10));
  savePage(page, files.image);
  writeFileAtomically(files.groundTruth,
                      pageXml({{"TextRegion", "t1", rectPoints(5, 5, 40, 30)},
                               {"ImageRegion", "i1", rectPoints(95, 95, 120, 120)}}));
  writeFileAtomically(
      files.result,
      labelFileXml({{5, 5, 40, 30, 1}, {95, 95, 120, 120, 1}, {150, 250, 190, 290, 1}}));
  return files;
}

PageFiles writeExactPage(const std::string& dir, const std::string& stem) {
  const PageFiles files = pageFiles(dir, stem);
  cv::Mat page = blankPage(200, 300);
  paintInk(page, cv::Rect(10, 10, 20, 10));
  savePage(page, files.image);
  writeFileAtomically(files.groundTruth, pageXml({{"TextRegion", "t1", rectPoints(5, 5, 40, 30)}}));
  writeFileAtomically(files.result, labelFileXml({{5, 5, 40, 30, 1}}));
  return files;
}

PageFiles writeGeneratedPage(const std::string& dir, const std::string& stem, unsigned seed) {
  const PageFiles files = pageFiles(dir, stem);
  std::mt19937 random(seed);
  // The draws share one engine, so adding, removing or reordering a call changes what the same
  // seed gives from there on.
  const auto uniform = [&](int lo, int hi) {
    return std::uniform_int_distribution<>(lo, hi)(random);
  };
  cv::Mat page = blankPage(200, 300);
  std::vector<PageRegion> gt;
  std::vector<LabelledRect> result;
  for (int block = 0; block < 4; ++block) {
    // Blocks start 72 rows apart and end 55 below their start: 8 to 63 for the first, 224 to 279
    // for the last.
    const int x0 = uniform(5, 25), y0 = 8 + 72 * block, x1 = uniform(150, 190), y1 = y0 + 55;
    const bool text = block < 3;
    if (text)
      for (int y = y0 + 4; y + 4 < y1; y += 9)
        paintInk(page, cv::Rect(x0 + 3, y, uniform(60, x1 - x0 - 6), 4));
    else
      paintInk(page, cv::Rect(x0 + 10, y0 + 10, 60, 30));
    gt.push_back({text ? "TextRegion" : "ImageRegion", "r" + std::to_string(block + 1),
                  rectPoints(x0, y0, x1, y1)});
    const int label = text ? 1 : 0;
    switch (uniform(0, 4)) {
      case 0:  // found as it is
        result.push_back({x0, y0, x1, y1, label});
        break;
      case 1: {  // shifted
        const int dx = uniform(-15, 15), dy = uniform(-15, 15);
        // Only left and top are clamped: x0 = 5 with dx = -15 gives 0, not -10. The right edge may
        // pass the page, as 190 + 15 = 205 does.
        result.push_back({std::max(0, x0 + dx), std::max(0, y0 + dy), x1 + dx, y1 + dy, label});
        break;
      }
      case 2: {  // split in two
        const int middle = (y0 + y1) / 2;
        result.push_back({x0, y0, x1, middle, label});
        // Corners are inclusive, so 8 to 63 splits into 8 to 35 and 36 to 63 with no shared row.
        result.push_back({x0, middle + 1, x1, y1, label});
        break;
      }
      case 3:  // the other class
        result.push_back({x0, y0, x1, y1, 1 - label});
        break;
      default:  // merged with the block below, or missed for the last one
        // Adding the 72-row pitch takes the bottom edge to the next block's, 63 to 135 for the
        // first. That block still draws its own outcome, so results can overlap.
        if (block < 3) result.push_back({x0, y0, x1, y1 + 72, label});
        break;
    }
  }
  savePage(page, files.image);
  writeFileAtomically(files.groundTruth, pageXml(gt));
  writeFileAtomically(files.result, labelFileXml(result));
  return files;
}

}  // namespace segscore
