// Every format of region file against the contour label file: the same regions written as a
// contour label file, as PAGE (2019 and 2010 forms, prefixed and not, AlternativeImage
// first), as ALTO (rectangles, polygons, fractional rectangles) and as hOCR give the same
// figures and accounts to the bit on either side, and the same converted ground truth.
#include "cli/test_support.h"
#include "evaluation/page_evaluation.h"

#include "regionfiles/label_file.h"
#include "regionfiles/region_file.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kSample = std::string(SEGSCORE_SOURCE_DIR) + "/examples";

struct Shape {
  Contour contour;  // a rectangle's four corners (inclusive), or a polygon
  bool rectangle = false;
  int label = kTextLabel;
};

// Regions over the sample page (800 x 1000): rectangles and polygons of both classes.
std::vector<Shape> randomShapes(unsigned seed) {
  std::mt19937 random(seed);
  auto uniform = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  std::vector<Shape> shapes(uniform(6, 14));
  for (Shape& shape : shapes) {
    shape.label = uniform(0, 1);
    shape.rectangle = uniform(0, 2) != 0;
    const int x0 = uniform(0, 700), y0 = uniform(0, 900);
    const int x1 = x0 + uniform(0, 99), y1 = y0 + uniform(0, 99);
    if (shape.rectangle) {
      shape.contour = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    } else {
      for (int k = uniform(3, 8); k > 0; --k)
        shape.contour.emplace_back(uniform(x0, x1), uniform(y0, y1));
    }
  }
  return shapes;
}

std::string num(int value) { return std::to_string(value); }

// The points text "x,y x,y ...", or with separator between x and y.
std::string pointsText(const Contour& contour, const std::string& separator = ",") {
  std::string text;
  for (const cv::Point& p : contour)
    text += (text.empty() ? "" : " ") + num(p.x) + separator + num(p.y);
  return text;
}

cv::Rect boundsOf(const Contour& contour) { return cv::boundingRect(contour); }

struct PageForm {
  const char* prefix;  // "" or "pc:"
  const char* version;
  bool alternativeImageFirst;
  bool pointChildren;  // the 2010 form
};

std::string pageText(const std::vector<Shape>& shapes, const PageForm& form) {
  const std::string p = form.prefix;
  const std::string uri =
      std::string("http://schema.primaresearch.org/PAGE/gts/pagecontent/") + form.version;
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + p + "PcGts " +
                     (p.empty() ? "xmlns" : "xmlns:pc") + "=\"" + uri + "\">\n<" + p +
                     "Metadata><" + p + "Creator>test</" + p + "Creator></" + p + "Metadata>\n<" +
                     p + "Page imageFilename=\"page.png\">\n";
  int id = 0;
  for (const Shape& s : shapes) {
    const std::string element = p + (s.label == kTextLabel ? "TextRegion" : "ImageRegion");
    text += "<" + element + " id=\"r" + num(++id) + "\">";
    if (form.alternativeImageFirst)
      text += "<" + p + "AlternativeImage filename=\"bin.png\" comments=\"binarized\"/>";
    if (form.pointChildren) {
      text += "<" + p + "Coords>";
      for (const cv::Point& q : s.contour)
        text += "<" + p + "Point x=\"" + num(q.x) + "\" y=\"" + num(q.y) + "\"/>";
      text += "</" + p + "Coords>";
    } else {
      text += "<" + p + "Coords points=\"" + pointsText(s.contour) + "\"/>";
    }
    text += "</" + element + ">\n";
  }
  return text + "</" + p + "Page>\n</" + p + "PcGts>\n";
}

enum class AltoForm { kRectangles, kPolygons, kFractionalRectangles };

std::string altoText(const std::vector<Shape>& shapes, AltoForm form) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<alto "
      "xmlns=\"http://www.loc.gov/standards/alto/ns-v4#\"><Description><MeasurementUnit>pixel"
      "</MeasurementUnit></Description><Layout><Page WIDTH=\"800\" HEIGHT=\"1000\"><PrintSpace>\n";
  int id = 0;
  for (const Shape& s : shapes) {
    const std::string element = s.label == kTextLabel ? "TextBlock" : "Illustration";
    const cv::Rect r = boundsOf(s.contour);
    std::string box;
    if (form == AltoForm::kFractionalRectangles && r.x > 0 && r.y > 0)
      // round(HPOS) = x0 and round(HPOS + WIDTH) = x1 + 1, from fractions.
      box = " HPOS=\"" + num(r.x - 1) + ".75\" VPOS=\"" + num(r.y - 1) + ".5\" WIDTH=\"" +
            num(r.width) + ".45\" HEIGHT=\"" + num(r.height) + ".4\"";
    else
      box = " HPOS=\"" + num(r.x) + "\" VPOS=\"" + num(r.y) + "\" WIDTH=\"" + num(r.width) +
            "\" HEIGHT=\"" + num(r.height) + "\"";
    std::string block = "<" + element + " ID=\"b" + num(++id) + "\"" + box + ">";
    if (!s.rectangle || form == AltoForm::kPolygons)
      block +=
          "<Shape><Polygon POINTS=\"" + pointsText(s.contour, id % 2 ? "," : " ") + "\"/></Shape>";
    if (s.label == kTextLabel) block += "<TextLine" + box + "><String CONTENT=\"x\"/></TextLine>";
    block += "</" + element + ">";
    // Tesseract puts every text block into a ComposedBlock.
    text += id % 3 == 0 ? "<ComposedBlock ID=\"c" + num(id) + "\">" + block + "</ComposedBlock>\n"
                        : block + "\n";
  }
  return text + "</PrintSpace></Page></Layout></alto>\n";
}

std::string hocrText(const std::vector<Shape>& shapes) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML "
      "1.0 Transitional//EN\"\n    \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\"><head><title>"
      "</title></head><body><div class='ocr_page' id='page_1' title='image \"page.png\"; bbox 0 0 "
      "800 1000'>\n<div class='ocr_separator' title='bbox 1 1 2 2'></div>\n";
  int id = 0;
  for (const Shape& s : shapes) {
    const cv::Rect r = boundsOf(s.contour);
    const std::string bbox =
        "bbox " + num(r.x) + " " + num(r.y) + " " + num(r.x + r.width) + " " + num(r.y + r.height);
    const std::string title =
        s.rectangle ? bbox : "poly " + pointsText(s.contour, " ") + "; " + bbox;
    if (s.label == kTextLabel)
      text += "<div class='ocr_carea' id='block_" + num(++id) + "' title=\"" + title +
              "\"><p class='ocr_par' title=\"" + bbox + "\"><span class='ocr_line' title=\"" +
              bbox + "; baseline 0 -3\"><span class='ocrx_word' title='" + bbox +
              "; x_wconf 90'>x</span></span></p></div>\n";
    else
      text +=
          "<div class='ocr_photo' id='block_" + num(++id) + "' title=\"" + title + "\"></div>\n";
  }
  return text + "</div></body></html>\n";
}

bool sameFigure(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

void expectSameEvaluation(const PageEvaluation& actual, const PageEvaluation& expected) {
  for (const auto& field : kSummaryFigureFields) {
    SCOPED_TRACE(field.name);
    EXPECT_TRUE(sameFigure(actual.figures.*field.value, expected.figures.*field.value))
        << actual.figures.*field.value << " vs " << expected.figures.*field.value;
  }
  for (const auto* sides : {&actual.groundTruth, &actual.result}) {
    const auto& other = sides == &actual.groundTruth ? expected.groundTruth : expected.result;
    ASSERT_EQ(sides->size(), other.size());
    for (std::size_t i = 0; i < other.size(); ++i) {
      EXPECT_EQ((*sides)[i].status, other[i].status);
      EXPECT_EQ((*sides)[i].ink, other[i].ink);
      EXPECT_EQ((*sides)[i].overlaps.size(), other[i].overlaps.size());
    }
  }
}

class FormatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = makeTempDir();
    fs::copy_file(kSample + "/page.png", dir + "/page.png");
    fs::copy_file(kSample + "/page.xml", dir + "/page.xml");
  }
  void TearDown() override { fs::remove_all(dir); }

  PageEvaluation evaluate(const std::string& gt, const std::string& result) {
    return evaluatePage(makeEvaluationPaths("", dir + "/page.png", dir + "/" + gt,
                                            dir + "/" + result, dir + "/converted"));
  }

  std::string dir;
};

}  // namespace

TEST_F(FormatsTest, EveryFormatGivesTheFiguresOfTheContourLabelFile) {
  fs::create_directory(dir + "/converted");
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::vector<Shape> shapes = randomShapes(seed);
    ContourList contours;
    LabelList labels;
    for (const Shape& s : shapes) {
      contours.push_back(s.contour);
      labels.push_back(s.label);
    }
    writeLabelFile(contours, labels, dir + "/labels.xml");
    const struct {
      const char* name;
      std::string text;
    } forms[] = {
        {"page2019.xml", pageText(shapes, {"", "2019-07-15", false, false})},
        {"page2019-pc.xml", pageText(shapes, {"pc:", "2019-07-15", true, false})},
        {"page2010.xml", pageText(shapes, {"", "2010-03-19", false, true})},
        {"page2010-pc.xml", pageText(shapes, {"pc:", "2010-03-19", true, true})},
        {"alto-rectangles.xml", altoText(shapes, AltoForm::kRectangles)},
        {"alto-polygons.xml", altoText(shapes, AltoForm::kPolygons)},
        {"alto-fractions.xml", altoText(shapes, AltoForm::kFractionalRectangles)},
        {"page.hocr", hocrText(shapes)},
    };
    for (const auto& form : forms) writeFile(dir + "/" + form.name, form.text);

    // As the result, against the sample's ground truth.
    const PageEvaluation reference = evaluate("page.xml", "labels.xml");
    // As the ground truth, against the regions as a result.
    const PageEvaluation referenceGt = evaluate("page2019.xml", "labels.xml");
    const std::string referenceConverted = readFile(dir + "/converted/page2019.xml_converted");
    ASSERT_FALSE(referenceConverted.empty());
    for (const auto& form : forms) {
      SCOPED_TRACE(form.name);
      const PageEvaluation asResult = evaluate("page.xml", form.name);
      EXPECT_EQ(asResult.result.size(), shapes.size());
      expectSameEvaluation(asResult, reference);
      const PageEvaluation asGroundTruth = evaluate(form.name, "labels.xml");
      expectSameEvaluation(asGroundTruth, referenceGt);
      EXPECT_EQ(readFile(dir + "/converted/" + form.name + "_converted"), referenceConverted);
    }
  }
}

TEST_F(FormatsTest, TesseractsAltoAndHocrOfTheSampleHoldTheSameBlocks) {
  // Tesseract's ALTO TextBlock is its hOCR ocr_par (its ocr_carea is the ALTO ComposedBlock).
  ReadOptions options;
  options.side = RegionSide::kResult;
  const RegionFile alto = readRegionFile(kSample + "/tesseract/page.alto.xml", options);
  options.rules = parseClassRules("ocr_carea=out, ocr_par=text");
  const RegionFile hocr = readRegionFile(kSample + "/tesseract/page.hocr", options);
  EXPECT_EQ(alto.format, "ALTO");
  EXPECT_EQ(hocr.format, "hOCR");
  ASSERT_EQ(alto.regions.size(), 9u);
  ASSERT_EQ(hocr.regions.size(), alto.regions.size());
  for (std::size_t i = 0; i < alto.regions.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(alto.regions[i].contour, hocr.regions[i].contour);
    EXPECT_EQ(alto.regions[i].label, kTextLabel);
  }
  EXPECT_TRUE(alto.warnings.empty());
  EXPECT_EQ(hocr.unread, (std::vector<std::pair<std::string, int>>{{"ocr_carea", 5}}));
}
