// A segmentation scored against itself is perfect: every ground truth the tests have, read
// with every preset of the class rules, with and without nested regions, scored against
// itself has region recall, precision and F1 of 1, ink F1 1 in each class that has ink, mAP 1,
// every region matched and the confusion of kinds on its diagonal. Regions inside regions
// (tables and their cells, columns and their paragraphs, pictures and their captions, a
// page-sized background) and duplicated regions are what would break it.
#include "cli/test_support.h"
#include "evaluation/page_evaluation.h"
#include "pagegen/page_files.h"
#include "pagegen/page_xml.h"
#include "regionfiles/class_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace segscore {

namespace {

// A PAGE element with its outline and the elements inside it.
struct Element {
  std::string name;
  cv::Rect box;
  std::vector<Element> inside;
};

std::string elementXml(const Element& e, int& id, const std::string& indent) {
  const cv::Rect& b = e.box;
  std::string xml = indent + "<" + e.name + " id=\"r" + std::to_string(++id) + "\">\n" + indent +
                    "  <Coords points=\"" +
                    rectPoints(b.x, b.y, b.x + b.width - 1, b.y + b.height - 1) + "\"/>\n";
  for (const Element& child : e.inside) xml += elementXml(child, id, indent + "  ");
  return xml + indent + "</" + e.name + ">\n";
}

std::string nestedPageXml(const std::vector<Element>& elements) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<PcGts xmlns=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15\">\n"
      "  <Page imageFilename=\"page.png\">\n";
  int id = 0;
  for (const Element& e : elements) xml += elementXml(e, id, "    ");
  return xml + "  </Page>\n</PcGts>\n";
}

// A page of W x H with, as seed decides: a page-sized ImageRegion under everything; a table
// whose cells are TextRegions inside it; a column TextRegion with paragraphs inside it; a
// picture with a caption on it; a region written twice; loose text regions. Every region
// holds ink (a block inside it).
void writeNestedPage(const std::string& dir, unsigned seed) {
  std::mt19937 rng(seed);
  const auto uniform = [&rng](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(rng);
  };
  const int width = uniform(300, 500), height = uniform(400, 700);
  cv::Mat page = blankPage(width, height);
  const auto inked = [&](cv::Rect box) {
    paintInk(page, cv::Rect(box.x + 3, box.y + 3, std::max(1, box.width - 6),
                            std::max(1, box.height - 6)));
    return box;
  };
  std::vector<Element> elements;
  if (uniform(0, 1)) elements.push_back({"ImageRegion", cv::Rect(0, 0, width, height), {}});
  // A table of rows x columns cells in the top band.
  const int rows = uniform(1, 3), columns = uniform(1, 3);
  const int cellWidth = (width - 40) / columns, cellHeight = 30;
  Element table{
      "TableRegion", cv::Rect(10, 10, cellWidth * columns + 10, cellHeight * rows + 10), {}};
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      table.inside.push_back(
          {"TextRegion",
           inked(cv::Rect(15 + c * cellWidth, 15 + r * cellHeight, cellWidth - 4, cellHeight - 4)),
           {}});
  elements.push_back(table);
  // A column of paragraphs below it, on the left.
  const int top = table.box.br().y + 10, paragraphs = uniform(1, 4);
  Element column{"TextRegion", cv::Rect(10, top, width / 2 - 20, paragraphs * 40 + 10), {}};
  for (int k = 0; k < paragraphs; ++k)
    column.inside.push_back(
        {"TextRegion", inked(cv::Rect(15, top + 5 + 40 * k, width / 2 - 30, 34)), {}});
  elements.push_back(column);
  // A picture on the right, its caption on it (a sibling, as PAGE has no captions inside
  // images), and a region written twice below it.
  const cv::Rect picture(width / 2 + 5, top, width / 2 - 20, 120);
  paintInk(page, cv::Rect(picture.x + 5, picture.y + 5, picture.width - 10, 80));
  elements.push_back({"ImageRegion", picture, {}});
  elements.push_back(
      {"TextRegion", inked(cv::Rect(picture.x + 5, picture.y + 90, picture.width - 10, 25)), {}});
  const cv::Rect twice = inked(cv::Rect(picture.x, picture.br().y + 10, picture.width, 40));
  elements.push_back({"TextRegion", twice, {}});
  elements.push_back({"TextRegion", twice, {}});
  // Loose regions at the bottom, any of them partly over its neighbour.
  for (int k = 0, y = std::max(column.box.br().y, twice.br().y) + 10; k < 3 && y + 40 < height;
       ++k, y += 30)
    elements.push_back({"TextRegion", inked(cv::Rect(uniform(10, 60), y, width / 3, 40)), {}});
  savePage(page, dir + "/page.png");
  writeFile(dir + "/page.xml", nestedPageXml(elements));
}

// The ground truth at gtPath scored against itself on the image with rules: perfect.
void expectPerfect(const std::string& imagePath, const std::string& gtPath,
                   const ClassRules& rules) {
  EvaluationPaths paths;
  paths.imagePath = imagePath;
  paths.groundTruthPath = paths.resultPath = gtPath;
  EvaluationOptions options;
  options.rules = rules;
  const PageEvaluation e = evaluatePage(paths, options);
  const RegionMatching& m = e.matching;
  ASSERT_GT(m.groundTruthRegions, 0);
  EXPECT_EQ(m.recall, 1);
  EXPECT_EQ(m.precision, 1);
  EXPECT_EQ(m.F1, 1);
  for (const InkClassFigures* c : {&e.ink.text, &e.ink.nonText}) {
    if (c->groundTruth > 0) {
      EXPECT_EQ(c->F1, 1);
    }
  }
  EXPECT_EQ(e.averagePrecision.mAP, 1);
  for (const std::vector<RegionAccount>* side : {&e.groundTruth, &e.result})
    for (const RegionAccount& a : *side) {
      if (a.match) {
        EXPECT_EQ(*a.match, MatchStatus::kMatched) << "region " << a.position;
      }
    }
  const Confusion& k = m.confusion;
  for (std::size_t row = 0; row < k.rows.size(); ++row)
    for (std::size_t column = 0; column < k.columns.size(); ++column) {
      if (k.rows[row] != k.columns[column]) {
        EXPECT_EQ(k.cells[row][column], 0) << k.rows[row] << " as " << k.columns[column];
      }
    }
}

TEST(SelfScoring, EveryGroundTruthScoredAgainstItselfIsPerfect) {
  const std::string source = SEGSCORE_SOURCE_DIR;
  struct Page {
    std::string image, groundTruth;
  };
  std::vector<Page> pages = {
      {source + "/testdata/realpages/INPUT_0017.tif",
       source + "/testdata/realpages/PAGE_0017_PAGE.xml"},
      // The next page's ground truth, on this page's image: its regions hold ink all the same.
      {source + "/testdata/realpages/INPUT_0017.tif",
       source + "/regionfiles/testdata/PAGE_0020_PAGE.xml"},
      {source + "/examples/page.png", source + "/examples/page.xml"},
  };
  const std::string dir = makeTempDir();
  for (unsigned seed = 1; seed <= 6; ++seed) {
    const std::string folder = dir + "/" + std::to_string(seed);
    std::filesystem::create_directories(folder);
    writeNestedPage(folder, seed);
    pages.push_back({folder + "/page.png", folder + "/page.xml"});
  }
  for (const Page& p : pages)
    for (const char* preset : {"", "page-all", "doclaynet", "publaynet"})
      for (const bool nested : {false, true}) {
        SCOPED_TRACE(p.groundTruth + (*preset ? " --classes " : "") + preset +
                     (nested ? " --nested" : ""));
        ClassRules rules = *preset ? parseClassRules(preset) : defaultClassRules();
        rules.nested = nested;
        expectPerfect(p.image, p.groundTruth, rules);
      }
  std::filesystem::remove_all(dir);
}

}  // namespace

}  // namespace segscore
