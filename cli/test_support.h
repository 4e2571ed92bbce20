// Verbs for the end-to-end tests: a fresh folder, files written and read, a page painted
// and saved, and the real segscore binary run with piped input.
#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <vector>

// A new empty folder under the system's temporary folder.
std::string makeTempDir();

void writeFile(const std::string& path, const std::string& content);
// The file's bytes; empty when it does not exist.
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

struct RunResult {
  int status = -1;  // the exit status, or -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// Runs build/segscore with args in workDir, input on its standard input.
RunResult runSegscore(const std::vector<std::string>& args, const std::string& input,
                      const std::string& workDir);

// A white BGR page of width x height pixels.
cv::Mat blankPage(int width, int height);
// Paints the rectangle black (ink).
void paintInk(cv::Mat& page, cv::Rect rect);
// Saves page as PNG at path.
void savePage(const cv::Mat& page, const std::string& path);

// One region of a generated PAGE file: element name, id and "points" text.
struct PageRegion {
  std::string element;
  std::string id;
  std::string points;
};
// A PAGE ground-truth file holding the regions in one "Page".
std::string pageXml(const std::vector<PageRegion>& regions);
// "x0,y0 x1,y0 x1,y1 x0,y1" for the rectangle's corners, inclusive.
std::string rectPoints(int x0, int y0, int x1, int y1);

// A contour label file of rectangles (x0, y0, x1, y1 inclusive) with their labels.
struct LabelledRect {
  int x0, y0, x1, y1;
  int label;
};
std::string labelFileXml(const std::vector<LabelledRect>& regions);

// The three files of one page, named as they were written.
struct PageFiles {
  std::string image, groundTruth, result;
};

// A page of 200 x 300 pixels: a text block of 200 ink pixels in ground-truth TextRegion "t1",
// an image block of 100 in ImageRegion "i1" and 100 stray ink pixels in no region. The result
// finds the text, calls the image block text and adds a text region on the stray ink (a false
// alarm). Written as dir/<stem>.png, dir/<stem>.xml and dir/<stem>_result.xml.
PageFiles writeMixedPage(const std::string& dir, const std::string& stem);

// A page of 200 x 300 pixels whose one text block of 200 ink pixels the result finds exactly.
// Written as writeMixedPage names its files.
PageFiles writeExactPage(const std::string& dir, const std::string& stem);

// A page of 200 x 300 pixels with three blocks of text lines and one image block, and a
// result that shifts, splits, merges, relabels or drops regions as seed decides (the same
// seed gives the same files). Written as writeMixedPage names its files.
PageFiles writeGeneratedPage(const std::string& dir, const std::string& stem, unsigned seed);
