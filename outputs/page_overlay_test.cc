#include "outputs/page_overlay.h"

#include "fileio/file_text.h"
#include "measures/region_box.h"
#include "pagegen/synthetic_page.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

namespace segscore {

namespace fs = std::filesystem;

namespace {

struct TempDir {
  std::string path;
  TempDir() {
    char pattern[] = "/tmp/segscore-overlay-test-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempDir() { fs::remove_all(path); }
};

std::array<std::int64_t, kInkClassCount> countClasses(const cv::Mat& classes) {
  std::array<std::int64_t, kInkClassCount> counts{};
  for (int y = 0; y < classes.rows; ++y)
    for (int x = 0; x < classes.cols; ++x) ++counts[classes.at<std::uint8_t>(y, x)];
  return counts;
}

std::int64_t count(const std::array<std::int64_t, kInkClassCount>& counts, InkClass c) {
  return counts[static_cast<int>(c)];
}

using PointSet = std::set<std::pair<int, int>>;
// The ink pixels of every region, each painted alone, into points.
void addPoints(const ContourList& regions, const cv::Mat& ink, PointSet& points, bool& repeated) {
  for (const Contour& region : regions)
    for (const auto& p : boxInkPixels(paintRegionBox(region, ink.size()), ink))
      repeated |= !points.insert({p.x, p.y}).second;
}

// The pixels of each ink colour in the page's part of an overlay drawn without outlines.
std::map<std::tuple<int, int, int>, std::int64_t> countColours(const PageOverlay& overlay) {
  std::map<std::tuple<int, int, int>, std::int64_t> colours;
  const cv::Mat page = overlay.picture(cv::Rect(cv::Point(0, 0), overlay.pageSize));
  for (int y = 0; y < page.rows; ++y)
    for (int x = 0; x < page.cols; ++x) {
      const cv::Vec3b c = page.at<cv::Vec3b>(y, x);
      ++colours[{c[0], c[1], c[2]}];
    }
  return colours;
}

std::int64_t colourCount(const std::map<std::tuple<int, int, int>, std::int64_t>& colours,
                         InkClass c) {
  const cv::Vec3b bgr = inkColours()[static_cast<int>(c) - 1].bgr;
  const auto it = colours.find({bgr[0], bgr[1], bgr[2]});
  return it == colours.end() ? 0 : it->second;
}

// Holds the class counts, and the colour counts of the picture, against the figures and a
// plain set reference. Returns false (checking nothing) when ground-truth regions share ink,
// where the tallies count a pixel twice and the picture once.
bool checkAgainstFigures(const EvaluationSides& sides, const PageEvaluation& evaluation) {
  PointSet gt, result;
  bool gtRepeated = false, resultRepeated = false;
  addPoints(sides.groundTruth.text, sides.ink, gt, gtRepeated);
  addPoints(sides.groundTruth.nonText, sides.ink, gt, gtRepeated);
  if (gtRepeated) return false;
  addPoints(sides.result.text, sides.ink, result, resultRepeated);
  addPoints(sides.result.nonText, sides.ink, result, resultRepeated);
  std::int64_t outside = 0;
  for (const auto& p : result) outside += gt.count(p) == 0;

  const SummaryFigures& f = evaluation.figures;
  const auto classes = countClasses(classifyPageInk(sides.groundTruth, sides.result, sides.ink));
  EXPECT_EQ(count(classes, InkClass::kTextAsText), f.TPPixel);
  EXPECT_EQ(count(classes, InkClass::kTextAsNonText), f.FNPixel);
  EXPECT_EQ(count(classes, InkClass::kTextUnlabelled), f.TPG - f.TPPixel - f.FNPixel);
  EXPECT_EQ(count(classes, InkClass::kNonTextAsNonText), f.TNPixel);
  EXPECT_EQ(count(classes, InkClass::kNonTextAsText), f.FPPixel);
  EXPECT_EQ(count(classes, InkClass::kNonTextUnlabelled), f.NTPG - f.TNPixel - f.FPPixel);
  EXPECT_EQ(count(classes, InkClass::kOutsideCovered), outside);

  OverlayOptions options;
  options.maxWidth = sides.image.cols;
  options.outlines = false;
  const PageOverlay overlay = drawPageOverlay(sides, evaluation, options);
  EXPECT_EQ(overlay.pageSize, sides.image.size());
  const auto colours = countColours(overlay);
  for (int c = 1; c < kInkClassCount; ++c) {
    SCOPED_TRACE(inkColours()[c - 1].legend);
    EXPECT_EQ(colourCount(colours, static_cast<InkClass>(c)), classes[c]);
  }
  // Everything else is faint: a light grey, whatever the page's ink.
  std::int64_t faint = 0;
  for (const auto& [colour, pixels] : colours) {
    const auto [b, g, r] = colour;
    if (b == g && g == r && r >= 191) faint += pixels;
  }
  EXPECT_EQ(faint, classes[0]);
  return true;
}

}  // namespace

// The property the overlay stands on: over many generated pages, each colour's pixels are
// what the matching figure counts.
TEST(PageOverlay, ColourCountsEqualTheFiguresOnGeneratedPages) {
  int checked = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    SyntheticPageOptions options;
    options.size = cv::Size(420 + 7 * static_cast<int>(seed % 5), 560);
    options.groundTruthRegions = 6 + static_cast<int>(seed % 9);
    options.resultRegions = 5 + static_cast<int>(seed % 11);
    options.seed = seed;
    SyntheticPage page = makeSyntheticPage(options);
    // Every fourth page as one grey channel, which the evaluation takes as it is.
    if (seed % 4 == 0) cv::cvtColor(page.image, page.image, cv::COLOR_BGR2GRAY);
    EvaluationSides sides;
    const PageEvaluation evaluation =
        evaluateRegions(page.image, regionsOf(page.groundTruth, page.groundTruthLabels),
                        regionsOf(page.result, page.resultLabels), {}, &sides);
    if (checkAgainstFigures(sides, evaluation)) ++checked;
  }
  // Generated ground-truth blocks rarely touch; most pages must have been checked.
  EXPECT_GE(checked, 30);
}

TEST(PageOverlay, ColourCountsEqualTheFiguresOnTheSample) {
  TempDir dir;
  const std::string examples = SEGSCORE_EXAMPLES;
  EvaluationSides sides;
  const PageEvaluation evaluation =
      evaluatePage(makeEvaluationPaths("", examples + "/page.png", examples + "/page.xml",
                                       examples + "/result.xml", dir.path),
                   {}, &sides);
  EXPECT_TRUE(checkAgainstFigures(sides, evaluation));
  // Every class of the sample but two shows somewhere, so the colours are all exercised.
  const auto classes = countClasses(classifyPageInk(sides.groundTruth, sides.result, sides.ink));
  EXPECT_GT(count(classes, InkClass::kTextUnlabelled), 0);
  EXPECT_GT(count(classes, InkClass::kNonTextAsText), 0);
  EXPECT_GT(count(classes, InkClass::kOutsideCovered), 0);
}

// A position in both a ground-truth text and a non-text region, in result regions of both
// classes: labelled text (text outranks non-text), and shown in the text class.
TEST(PageOverlay, OverlapsTakeTheTextClassAndTheTextLabel) {
  // One-pixel regions on a page that is ink all over.
  const auto pixel = [](int x, int y) { return Contour{cv::Point(x, y)}; };
  ScoredSide gt, result;
  gt.text = {pixel(1, 1), pixel(2, 2)};
  gt.nonText = {pixel(2, 2), pixel(3, 3)};
  result.text = {pixel(2, 2), pixel(5, 5)};
  result.nonText = {pixel(1, 1), pixel(2, 2), pixel(3, 3), pixel(9, 9)};
  const cv::Mat classes = classifyPageInk(gt, result, cv::Mat::zeros(6, 8, CV_8UC1));
  const auto at = [&](int x, int y) {
    return static_cast<InkClass>(classes.at<std::uint8_t>(y, x));
  };
  EXPECT_EQ(at(1, 1), InkClass::kTextAsNonText);
  EXPECT_EQ(at(2, 2), InkClass::kTextAsText);
  EXPECT_EQ(at(3, 3), InkClass::kNonTextAsNonText);
  EXPECT_EQ(at(5, 5), InkClass::kOutsideCovered);
  EXPECT_EQ(at(0, 0), InkClass::kNone);  // (9, 9) is outside the page and left out
  EXPECT_EQ(countClasses(classes)[0], 8 * 6 - 4);
}

// An A4 page at 300 dpi comes out at the chosen width, the legend beside it, not over it.
TEST(PageOverlay, LargePageIsScaledToTheWidthWithTheLegendBeside) {
  SyntheticPageOptions options;
  options.groundTruthRegions = 40;
  options.resultRegions = 40;
  const SyntheticPage page = makeSyntheticPage(options);
  EvaluationSides sides;
  const PageEvaluation evaluation =
      evaluateRegions(page.image, regionsOf(page.groundTruth, page.groundTruthLabels),
                      regionsOf(page.result, page.resultLabels), {}, &sides);
  OverlayOptions overlayOptions;
  overlayOptions.maxWidth = 1000;
  const PageOverlay overlay = drawPageOverlay(sides, evaluation, overlayOptions);
  EXPECT_EQ(overlay.pageSize, cv::Size(1000, 1415));
  EXPECT_DOUBLE_EQ(overlay.scale, 1000.0 / 2480.0);
  EXPECT_EQ(overlay.picture.rows, 1415);
  EXPECT_GT(overlay.picture.cols, 1300);  // the legend's margin
}

TEST(PageOverlay, WritesAPngOrSaysWhyNot) {
  TempDir dir;
  const cv::Mat picture(3, 4, CV_8UC3, cv::Scalar(1, 2, 3));
  writeOverlayPng(dir.path + "/o.png", picture);
  const cv::Mat read = cv::imread(dir.path + "/o.png", cv::IMREAD_COLOR);
  EXPECT_EQ(cv::norm(read, picture, cv::NORM_INF), 0);
  try {
    writeOverlayPng(dir.path + "/missing/o.png", picture);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              dir.path + "/missing/o.png: cannot save: No such file or directory");
  }
}

}  // namespace segscore
