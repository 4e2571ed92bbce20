// What becomes of every region of a page built in memory: its status and its JSON account.
#include "outputs/page_json.h"

#include "pagegen/page_files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace segscore {

namespace {

using nlohmann::ordered_json;

Contour rect(int x0, int y0, int x1, int y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

std::vector<std::string> statusNames(const std::vector<RegionAccount>& accounts) {
  std::vector<std::string> names;
  for (const RegionAccount& a : accounts) names.push_back(statusName(a.status));
  return names;
}

TEST(RegionStatuses, EveryRegionIsScoredOrSaysWhyNot) {
  // 200 x 300 pixels: a text block of 200 ink pixels and an image block of 100.
  cv::Mat page = blankPage(200, 300);
  paintInk(page, cv::Rect(10, 10, 20, 10));
  paintInk(page, cv::Rect(100, 100, 10, 10));
  const std::vector<Region> groundTruth = {
      {rect(5, 5, 40, 30), kTextLabel, "TextRegion", "t1", ""},        // on the text block
      {rect(50, 200, 80, 230), kNonTextLabel, "ImageRegion", "", ""},  // on blank paper
      {rect(0, 0, 199, 299), kTextLabel, "TextRegion", "all", ""},     // the whole page
      {rect(95, 95, 120, 120), 5, "TextRegion", "odd", ""},            // a label of neither class
  };
  const ContourList result = {
      rect(5, 5, 40, 30), rect(0, 0, 199, 299), rect(95, 95, 120, 120), rect(50, 200, 80, 230), {}};
  const LabelList resultLabels = {1, 0, 2, 1, 1};
  const PageEvaluation e = evaluateRegions(page, groundTruth, regionsOf(result, resultLabels));

  EXPECT_EQ(statusNames(e.groundTruth),
            (std::vector<std::string>{"scored", "no ink", "oversized", "unlabelled"}));
  EXPECT_EQ(statusNames(e.result),
            (std::vector<std::string>{"scored", "oversized", "unlabelled", "no ink", "no ink"}));
  EXPECT_EQ(e.figures.TPG, 200);  // only the scored region's ink
  EXPECT_EQ(e.figures.FAText, 0);
  EXPECT_EQ(e.figures.FANonText, 0);

  // The JSON says the same, with no coverage for the regions that were not scored.
  const ordered_json json = ordered_json::parse(
      pageEvaluationJson(makeEvaluationPaths("", "page.png", "gt.xml", "result.xml"), e));
  const ordered_json& gt = json["groundTruthRegions"];
  ASSERT_EQ(gt.size(), 4u);
  EXPECT_EQ(gt[0].dump(),
            R"({"position":1,"element":"TextRegion","id":"t1","class":"text","status":"scored",)"
            R"("ink":200,"resultRegions":[{"position":1,"sharedInk":200}],"coverage":1.0,)"
            // Its link to the page-sized result holding its matched pair is explained by
            // nesting: shown "within", t1 is matched all the same.
            R"("match":"matched","links":[{"position":1,"sharedInk":200,"IoU":1.0},)"
            R"({"position":2,"sharedInk":200,"IoU":0.6666666666666666,"within":true}]})");
  EXPECT_EQ(gt[1].dump(), R"({"position":2,"element":"ImageRegion","id":null,"class":"non-text",)"
                          R"("status":"no ink","ink":0,"resultRegions":[],"coverage":null,)"
                          R"("match":null,"links":[]})");
  EXPECT_EQ(gt[2]["status"], "oversized");
  EXPECT_TRUE(gt[2]["coverage"].is_null());
  EXPECT_EQ(gt[3]["status"], "unlabelled");
  EXPECT_TRUE(gt[3]["class"].is_null());
  EXPECT_TRUE(gt[3]["coverage"].is_null());
  const ordered_json& res = json["resultRegions"];
  ASSERT_EQ(res.size(), 5u);
  const char* resultStatuses[] = {"scored", "oversized", "unlabelled", "no ink", "no ink"};
  for (std::size_t i = 0; i < res.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(res[i]["status"], resultStatuses[i]);
    EXPECT_EQ(res[i]["falseAlarm"], false);  // only a scored region can be a false alarm
  }
}

}  // namespace

}  // namespace segscore
