// The 31 figures through the real binary, on small pages whose every figure can be worked
// out by hand: ink blocks of known size, regions as rectangles (corners inclusive).
#include "cli/test_support.h"
#include "pagegen/page_files.h"
#include "pagegen/page_xml.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

namespace segscore {

namespace {

using Figures = std::map<std::string, std::string>;

// The report's entries, name to text.
Figures readReport(const std::string& path) {
  Figures figures;
  const std::string text = readFile(path);
  const std::regex entry("<(\\w+)>([^<]*)</\\1>");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), entry);
       it != std::sregex_iterator(); ++it)
    figures[(*it)[1]] = (*it)[2];
  return figures;
}

void expectFigures(const Figures& actual, const Figures& expected) {
  for (const auto& [name, value] : expected) {
    SCOPED_TRACE(name);
    ASSERT_EQ(actual.count(name), 1u);
    EXPECT_EQ(actual.at(name), value);
  }
}

// NaN is written as the platform's "%.6f" prints it: "nan" or "-nan".
bool isNan(const std::string& text) { return text == "nan" || text == "-nan"; }

class PageFiguresTest : public FolderTest {
 protected:
  // Evaluates through the dialogue and returns the report's entries; the dialogue warns of
  // nothing but the result's overlapping regions, when overlapping names how many.
  Figures evaluate(const cv::Mat& page, const std::vector<PageRegion>& gt,
                   const std::vector<LabelledRect>& result, const std::string& overlapping = "") {
    savePage(page, dir + "/page.png");
    writeFile(dir + "/gt.xml", pageXml(gt));
    writeFile(dir + "/result.xml", labelFileXml(result));
    const RunResult run = runSegscore({}, "report.xml page.png gt.xml result.xml\n", dir);
    EXPECT_EQ(run.err, overlapping.empty()
                           ? ""
                           : "segscore: warning: result.xml: " + overlapping +
                                 " result regions overlap others: the pixel and block figures "
                                 "count each overlapping pair, so they cannot be 1 even for an "
                                 "identical result; the region and ink figures are the ones to "
                                 "read\n");
    return readReport(dir + "/report.xml");
  }
};

// A 300 x 100 page: six text blocks of 10 x 10 ink along the top (the last one missed by
// the result), one image of 20 x 10 ink at the bottom left and a stray 10 x 10 blot at the
// bottom right that no ground-truth region holds.
cv::Mat handPage() {
  cv::Mat page = blankPage(300, 100);
  for (int x : {10, 40, 70, 100, 130, 175}) paintInk(page, cv::Rect(x, 10, 10, 10));
  paintInk(page, cv::Rect(10, 50, 20, 10));
  paintInk(page, cv::Rect(250, 50, 10, 10));
  return page;
}

std::vector<PageRegion> handGroundTruth() {
  return {{"TextRegion", "t1", rectPoints(5, 5, 24, 24)},
          {"TextRegion", "t2", rectPoints(35, 5, 54, 24)},
          {"TextRegion", "t3", rectPoints(65, 5, 84, 24)},
          {"TextRegion", "t4", rectPoints(95, 5, 114, 24)},
          {"TextRegion", "t5", rectPoints(125, 5, 144, 24)},
          {"TextRegion", "t6", rectPoints(170, 5, 189, 24)},
          {"ImageRegion", "i1", rectPoints(5, 45, 34, 64)}};
}

TEST_F(PageFiguresTest, EveryFigureOfAHandMadePage) {
  const Figures f = evaluate(handPage(), handGroundTruth(),
                             {
                                 {5, 5, 12, 24, 1},      // t1 split into three: 30, 40, 30 ink
                                 {13, 5, 16, 24, 1},     //
                                 {17, 5, 24, 24, 1},     //
                                 {35, 5, 114, 24, 1},    // t2, t3, t4 merged
                                 {5, 45, 34, 64, 0},     // i1 as it is
                                 {245, 45, 264, 64, 1},  // a false alarm on the blot
                                 {5, 5, 24, 24, 2},      // label 2: ignored
                                 {125, 5, 144, 24, 0},   // t5 taken for non-text
                                 {25, 45, 34, 64, 1},    // text over 50 ink pixels of i1
                                 {0, 0, 299, 99, 1},     // above three quarters of the page
                                 {200, 70, 220, 90, 1},  // no ink
                             },
                             "9 of 10");  // all but the one without ink
  expectFigures(
      f,
      {
          {"imageName", "page.png"},      {"gtXMLName", "gt.xml_converted"},
          {"rlsaXMLName", "result.xml"},  {"TPG", "600.000000"},
          {"NTPG", "200.000000"},         {"avgBPRText", "0.666667"},  // coverage 1, 1, 1, 1, 0, 0
          {"OSEText", "2.000000"},                                     // t1 in three
          {"USEText", "2.000000"},                                     // three in one
          {"MSEText", "2.000000"},                                     // t5, t6
          {"CSText", "3.000000"},                                      // t2, t3, t4
          {"FAText", "2.000000"},                                      // the blot, the text over i1
          {"avgBPRNonText", "1.000000"},  {"OSENonText", "0.000000"},
          {"USENonText", "0.000000"},     {"MSENonText", "0.000000"},
          {"CSNonText", "1.000000"},      {"FANonText", "1.000000"},  // t5 taken for non-text
          {"TPPixel", "400.000000"},      {"FPPixel", "50.000000"},
          {"TNPixel", "150.000000"},      {"FNPixel", "100.000000"},
          {"TPBlock", "6.000000"},  // 1 + 1 + 1 + 3
          {"FPBlock", "1.000000"},        {"TNBlock", "1.000000"},
          {"FNBlock", "1.000000"},        {"FABlock", "1.000000"},
          {"precisionPixel", "0.888889"},                                 // 400 / 450
          {"recallPixel", "0.800000"},                                    // 400 / 500
          {"AccuracyPixel", "0.785714"},                                  // 550 / 700
          {"F1Pixel", "0.842105"},                                        // 64 / 76
          {"precisionBlock", "0.857143"},                                 // 6 / 7
          {"recallBlock", "0.857143"},    {"AccuracyBlock", "0.777778"},  // 7 / 9
          {"F1Block", "0.857143"},
      });
}

TEST_F(PageFiguresTest, ResultIdenticalToTheGroundTruth) {
  const Figures f = evaluate(handPage(), handGroundTruth(),
                             {{5, 5, 24, 24, 1},
                              {35, 5, 54, 24, 1},
                              {65, 5, 84, 24, 1},
                              {95, 5, 114, 24, 1},
                              {125, 5, 144, 24, 1},
                              {170, 5, 189, 24, 1},
                              {5, 45, 34, 64, 0}});
  expectFigures(f, {{"TPG", "600.000000"},
                    {"TPPixel", "600.000000"},
                    {"TNPixel", "200.000000"},
                    {"FPPixel", "0.000000"},
                    {"FNPixel", "0.000000"},
                    {"CSText", "6.000000"},
                    {"MSEText", "0.000000"},
                    {"OSEText", "0.000000"},
                    {"USEText", "0.000000"},
                    {"FAText", "0.000000"},
                    {"avgBPRText", "1.000000"},
                    {"precisionPixel", "1.000000"},
                    {"recallPixel", "1.000000"},
                    {"AccuracyPixel", "1.000000"},
                    {"F1Pixel", "1.000000"},
                    {"TPBlock", "6.000000"},
                    {"TNBlock", "1.000000"},
                    {"FABlock", "0.000000"},
                    {"F1Block", "1.000000"}});
}

TEST_F(PageFiguresTest, ResultWithoutTextRegions) {
  const Figures f =
      evaluate(handPage(), handGroundTruth(), {{5, 5, 54, 24, 0}, {5, 45, 34, 64, 0}});
  expectFigures(f, {{"TPPixel", "0.000000"},
                    {"FPPixel", "0.000000"},
                    {"FNPixel", "200.000000"},  // t1 and t2 taken for non-text
                    {"recallPixel", "0.000000"},
                    {"FAText", "0.000000"},
                    {"MSEText", "6.000000"},
                    {"avgBPRText", "0.000000"}});
  EXPECT_TRUE(isNan(f.at("precisionPixel"))) << f.at("precisionPixel");
  EXPECT_TRUE(isNan(f.at("F1Pixel"))) << f.at("F1Pixel");
}

TEST_F(PageFiguresTest, PageWithoutGroundTruthTextMakesEveryResultTextRegionAFalseAlarm) {
  const Figures f = evaluate(handPage(), {{"ImageRegion", "i1", rectPoints(5, 45, 34, 64)}},
                             {{5, 5, 24, 24, 1}, {35, 5, 114, 24, 1}, {5, 45, 34, 64, 0}});
  expectFigures(f, {{"TPG", "0.000000"},
                    {"FAText", "2.000000"},
                    {"USEText", "0.000000"},
                    {"OSEText", "0.000000"},
                    {"MSEText", "0.000000"},
                    {"CSText", "0.000000"},
                    {"CSNonText", "1.000000"},
                    {"TNPixel", "200.000000"},
                    {"FABlock", "2.000000"}});
  EXPECT_TRUE(isNan(f.at("avgBPRText"))) << f.at("avgBPRText");
  EXPECT_TRUE(isNan(f.at("precisionPixel"))) << f.at("precisionPixel");
}

TEST_F(PageFiguresTest, PrunedResultStillGivesAReport) {
  // Every result region is removed (oversized or blank): the counts are 0 and the ratios
  // whose denominators are all zero are NaN.
  const Figures f =
      evaluate(handPage(), handGroundTruth(), {{0, 0, 299, 99, 1}, {200, 70, 220, 90, 0}});
  expectFigures(f, {{"TPPixel", "0.000000"},
                    {"FAText", "0.000000"},
                    {"MSEText", "6.000000"},
                    {"FABlock", "0.000000"},
                    {"TPBlock", "0.000000"}});
  EXPECT_TRUE(isNan(f.at("precisionBlock")));
  EXPECT_TRUE(isNan(f.at("AccuracyBlock")));
  EXPECT_TRUE(isNan(f.at("recallPixel")));
}

}  // namespace

}  // namespace segscore
