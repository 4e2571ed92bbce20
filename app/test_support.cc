/*
 * Gives tests their inputs and runs the segscore program on them. The helpers make temporary
 * folders, draw pages in memory, and build PAGE ground truths and contour label files as text,
 * which writeFile then stores. runSegscore starts the program through the shell and returns its
 * exit status with everything it printed.
 */
#include "app/test_support.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Makes s one literal shell word. A quote inside closes the string, adds an escaped quote and
// reopens it: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& s) {
  std::string quoted = "'";
  for (char c : s) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

// An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the X's in place, so pattern ends
// up as the real path; removing the folder is left to the caller.
std::string makeTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/segscore-test-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  return pattern;
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary);
  file << content;
  // Tested after the write, so a file that could not be opened is caught here too.
  if (!file) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened gives an empty string, not an error.
std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool fileExists(const std::string& path) { return std::ifstream(path).good(); }

// Keeps the three streams as hidden files in workDir. The shell opens them after its cd, so
// workDir must be an absolute path; relative paths in args are resolved inside it.
RunResult runSegscore(const std::vector<std::string>& args, const std::string& input,
                      const std::string& workDir) {
  const std::string in = workDir + "/.stdin", out = workDir + "/.stdout", err = workDir + "/.stderr";
  writeFile(in, input);
  std::string command = "cd " + shellQuote(workDir) + " && " + shellQuote(SEGSCORE_BINARY);
  for (const auto& arg : args) command += " " + shellQuote(arg);
  command += " <" + shellQuote(in) + " >" + shellQuote(out) + " 2>" + shellQuote(err);
  const int raw = std::system(command.c_str());
  RunResult result;
  // -1 marks a run without a normal exit status, apart from the statuses 0 to 255.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = readFile(out);
  result.err = readFile(err);
  return result;
}

cv::Mat blankPage(int width, int height) {
  // The matrix takes rows first, so height comes before width.
  return cv::Mat(height, width, CV_8UC3, cv::Scalar(255, 255, 255));
}

void paintInk(cv::Mat& page, cv::Rect rect) {
  cv::rectangle(page, rect, cv::Scalar(0, 0, 0), cv::FILLED);
}

void savePage(const cv::Mat& page, const std::string& path) {
  if (!cv::imwrite(path, page)) throw std::runtime_error("cannot write " + path);
}

// Values go in unchanged, without XML escaping; an empty id leaves the attribute out.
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

// Corners run from (x0, y0) along the top edge first: 0, 0, 10, 5 gives "0,0 10,0 10,5 0,5".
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
    // Index i pairs xs with ys into the same corner order as rectPoints.
    const int xs[] = {r.x0, r.x1, r.x1, r.x0}, ys[] = {r.y0, r.y0, r.y1, r.y1};
    s << "    <contour>\n";
    for (int i = 0; i < 4; ++i)
      s << "        <x" << i << '>' << xs[i] << "</x" << i << ">\n        <y" << i << '>'
        << ys[i] << "</y" << i << ">\n";
    s << "        <label>" << r.label << "</label>\n    </contour>\n";
  }
  s << "</Contours>\n";
  return s.str();
}
