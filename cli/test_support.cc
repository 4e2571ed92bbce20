#include "cli/test_support.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

namespace {

std::string shellQuote(const std::string& s) {
  std::string quoted = "'";
  for (char c : s) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string makeTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/segscore-test-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  return pattern;
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary);
  file << content;
  if (!file) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool fileExists(const std::string& path) { return std::ifstream(path).good(); }

RunResult runSegscore(const std::vector<std::string>& args, const std::string& input,
                      const std::string& workDir) {
  const std::string in = workDir + "/.stdin", out = workDir + "/.stdout",
                    err = workDir + "/.stderr";
  writeFile(in, input);
  std::string command = "cd " + shellQuote(workDir) + " && " + shellQuote(SEGSCORE_BINARY);
  for (const auto& arg : args) command += " " + shellQuote(arg);
  command += " <" + shellQuote(in) + " >" + shellQuote(out) + " 2>" + shellQuote(err);
  const int raw = std::system(command.c_str());
  RunResult result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = readFile(out);
  result.err = readFile(err);
  return result;
}

cv::Mat blankPage(int width, int height) {
  return cv::Mat(height, width, CV_8UC3, cv::Scalar(255, 255, 255));
}

void paintInk(cv::Mat& page, cv::Rect rect) {
  cv::rectangle(page, rect, cv::Scalar(0, 0, 0), cv::FILLED);
}

void savePage(const cv::Mat& page, const std::string& path) {
  if (!cv::imwrite(path, page)) throw std::runtime_error("cannot write " + path);
}

std::string pageXml(const std::vector<PageRegion>& regions) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<PcGts xmlns=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15\">\n"
      "  <Metadata><Creator>test</Creator></Metadata>\n"
      "  <Page imageFilename=\"page.png\">\n";
  for (const auto& r : regions) {
    xml += "    <" + r.element + (r.id.empty() ? "" : " id=\"" + r.id + "\"") + ">\n";
    xml += "      <Coords points=\"" + r.points + "\"/>\n";
    xml += "    </" + r.element + ">\n";
  }
  return xml + "  </Page>\n</PcGts>\n";
}

std::string rectPoints(int x0, int y0, int x1, int y1) {
  std::ostringstream s;
  s << x0 << ',' << y0 << ' ' << x1 << ',' << y0 << ' ' << x1 << ',' << y1 << ' ' << x0 << ','
    << y1;
  return s.str();
}

std::string labelFileXml(const std::vector<LabelledRect>& regions) {
  std::ostringstream s;
  s << "<Contours>\n";
  for (const auto& r : regions) {
    const int xs[] = {r.x0, r.x1, r.x1, r.x0}, ys[] = {r.y0, r.y0, r.y1, r.y1};
    s << "    <contour>\n";
    for (int i = 0; i < 4; ++i)
      s << "        <x" << i << '>' << xs[i] << "</x" << i << ">\n        <y" << i << '>' << ys[i]
        << "</y" << i << ">\n";
    s << "        <label>" << r.label << "</label>\n    </contour>\n";
  }
  s << "</Contours>\n";
  return s.str();
}

namespace {

PageFiles pageFiles(const std::string& dir, const std::string& stem) {
  return {dir + "/" + stem + ".png", dir + "/" + stem + ".xml", dir + "/" + stem + "_result.xml"};
}

}  // namespace

PageFiles writeMixedPage(const std::string& dir, const std::string& stem) {
  const PageFiles files = pageFiles(dir, stem);
  cv::Mat page = blankPage(200, 300);
  paintInk(page, cv::Rect(10, 10, 20, 10));
  paintInk(page, cv::Rect(100, 100, 10, 10));
  paintInk(page, cv::Rect(160, 260, 10, 10));
  savePage(page, files.image);
  writeFile(files.groundTruth, pageXml({{"TextRegion", "t1", rectPoints(5, 5, 40, 30)},
                                        {"ImageRegion", "i1", rectPoints(95, 95, 120, 120)}}));
  writeFile(files.result,
            labelFileXml({{5, 5, 40, 30, 1}, {95, 95, 120, 120, 1}, {150, 250, 190, 290, 1}}));
  return files;
}

PageFiles writeExactPage(const std::string& dir, const std::string& stem) {
  const PageFiles files = pageFiles(dir, stem);
  cv::Mat page = blankPage(200, 300);
  paintInk(page, cv::Rect(10, 10, 20, 10));
  savePage(page, files.image);
  writeFile(files.groundTruth, pageXml({{"TextRegion", "t1", rectPoints(5, 5, 40, 30)}}));
  writeFile(files.result, labelFileXml({{5, 5, 40, 30, 1}}));
  return files;
}

PageFiles writeGeneratedPage(const std::string& dir, const std::string& stem, unsigned seed) {
  const PageFiles files = pageFiles(dir, stem);
  std::mt19937 random(seed);
  const auto uniform = [&](int lo, int hi) {
    return std::uniform_int_distribution<>(lo, hi)(random);
  };
  cv::Mat page = blankPage(200, 300);
  std::vector<PageRegion> gt;
  std::vector<LabelledRect> result;
  for (int block = 0; block < 4; ++block) {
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
        result.push_back({std::max(0, x0 + dx), std::max(0, y0 + dy), x1 + dx, y1 + dy, label});
        break;
      }
      case 2: {  // split in two
        const int middle = (y0 + y1) / 2;
        result.push_back({x0, y0, x1, middle, label});
        result.push_back({x0, middle + 1, x1, y1, label});
        break;
      }
      case 3:  // the other class
        result.push_back({x0, y0, x1, y1, 1 - label});
        break;
      default:  // merged with the block below, or missed for the last one
        if (block < 3) result.push_back({x0, y0, x1, y1 + 72, label});
        break;
    }
  }
  savePage(page, files.image);
  writeFile(files.groundTruth, pageXml(gt));
  writeFile(files.result, labelFileXml(result));
  return files;
}
