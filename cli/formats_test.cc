// Every format of region file against the contour label file: the same regions written as a
// contour label file, as PAGE (2019 and 2010 forms, prefixed and not, AlternativeImage
// first), as ALTO (rectangles, polygons, fractional rectangles) and as hOCR give the same
// figures and accounts to the bit on either side, and the same converted ground truth.
#include "cli/test_support.h"
#include "evaluation/page_evaluation.h"
#include "pagegen/page_files.h"
#include "pagegen/page_xml.h"
#include "regionfiles/label_file.h"
#include "regionfiles/region_file.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace segscore {

namespace fs = std::filesystem;

namespace {

using nlohmann::ordered_json;

// Built from the source directory fixed at compile time, so the tests find the sample files
// whatever directory they are started from.
const std::string kSample = std::string(SEGSCORE_SOURCE_DIR) + "/examples";

// One region, independent of any file format. The writers below turn the same list of shapes into
// PAGE, ALTO and hOCR text, so a difference in the figures must come from reading the format. A
// label other than kTextLabel is written as a picture element.
struct Shape {
  Polygon contour;  // a rectangle's four corners (inclusive), or a polygon
  bool rectangle = false;
  int label = kTextLabel;
};

// Regions over the sample page (800 x 1000): rectangles and polygons of both classes.
std::vector<Shape> randomShapes(unsigned seed) {
  // The seed fixes the whole list, so a failure reported under "seed 7" comes back when the same
  // build is run again.
  std::mt19937 random(seed);
  auto uniform = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  std::vector<Shape> shapes(uniform(6, 14));
  for (Shape& shape : shapes) {
    shape.label = uniform(0, 1);
    // Values 1 and 2 of the three give a rectangle, so about two shapes in three are rectangles.
    shape.rectangle = uniform(0, 2) != 0;
    // The largest corner is 700 + 99 = 799 across and 900 + 99 = 999 down, the last pixel of the
    // 800 x 1000 page, so no shape leaves the image. An offset of 0 is allowed and gives a
    // rectangle one pixel wide or high.
    const int x0 = uniform(0, 700), y0 = uniform(0, 900);
    const int x1 = x0 + uniform(0, 99), y1 = y0 + uniform(0, 99);
    if (shape.rectangle) {
      shape.contour = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    } else {
      // Between 3 and 8 points in random order: a polygon may cross itself or repeat a point, and
      // the formats must still agree on it.
      for (int k = uniform(3, 8); k > 0; --k)
        shape.contour.emplace_back(uniform(x0, x1), uniform(y0, y1));
    }
  }
  return shapes;
}

std::string num(int value) { return std::to_string(value); }

// The points text "x,y x,y ...", or with separator between x and y.
std::string joinedPoints(const Polygon& contour, const std::string& separator = ",") {
  // The contour (1,2), (3,4) gives "1,2 3,4" with the default separator and "1 2 3 4" with a
  // space. No blank goes before the first pair.
  std::string text;
  for (const cv::Point& p : contour)
    text += (text.empty() ? "" : " ") + num(p.x) + separator + num(p.y);
  return text;
}

// Corners count as part of the region, so boundingRect gives x1 - x0 + 1 as the width: corners at
// 10 and 19 give x = 10 and width = 10. The sum x + width is thus one past the last pixel, which
// is the edge that ALTO and hOCR boxes describe.
cv::Rect boundsOf(const Polygon& contour) { return cv::boundingRect(contour); }

// The ways in which PAGE files of the same content may differ. The test combines two versions with
// and without a prefix.
struct PageForm {
  const char* prefix;  // "" or "pc:"
  const char* version;
  bool alternativeImageFirst;
  bool pointChildren;  // the 2010 form
};

// Writes the contours point by point, without going through a bounding box, so this text carries
// the same coordinates as the label file.
std::string pageText(const std::vector<Shape>& shapes, const PageForm& form) {
  // The prefix includes its colon, so it can be put straight before an element name. The namespace
  // declaration below knows just the name "pc", so a form with another prefix would not be
  // well-formed.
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
    // Placed before Coords, so a reader that took the first child of a region for its outline
    // would fail here.
    if (form.alternativeImageFirst)
      text += "<" + p + "AlternativeImage filename=\"bin.png\" comments=\"binarized\"/>";
    // The 2010 form has one Point element for each corner; the later form holds all of them in a
    // single points attribute. Both come from the same contour in the same order.
    if (form.pointChildren) {
      text += "<" + p + "Coords>";
      for (const cv::Point& q : s.contour)
        text += "<" + p + "Point x=\"" + num(q.x) + "\" y=\"" + num(q.y) + "\"/>";
      text += "</" + p + "Coords>";
    } else {
      text += "<" + p + "Coords points=\"" + joinedPoints(s.contour) + "\"/>";
    }
    text += "</" + element + ">\n";
  }
  return text + "</" + p + "Page>\n</" + p + "PcGts>\n";
}

// How altoText writes rectangles: as a plain box, as a box with a Shape polygon, or as a box with
// fractions. Shapes that are not rectangles get their polygon in all three forms, since a box
// alone would lose their outline.
enum class AltoForm { kRectangles, kPolygons, kFractionalRectangles };

// The box attributes come from the bounds of the contour, and a Shape is added where the box does
// not say enough or the form asks for one. Every third block is wrapped in a ComposedBlock, which
// must change neither the number of regions nor their order.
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
    // For x = 10 and width = 10, HPOS is 9.75 and WIDTH 10.45: 9.75 rounds to 10 and the sum 20.20
    // to 20. For y = 10 and height = 10, VPOS 9.5 must round up to 10 and the sum 19.9 gives 20.
    // At x = 0 or y = 0 the text would start with "-1", a negative position, so such a shape keeps
    // its whole numbers.
    if (form == AltoForm::kFractionalRectangles && r.x > 0 && r.y > 0)
      // round(HPOS) = x0 and round(HPOS + WIDTH) = x1 + 1, from fractions.
      box = " HPOS=\"" + num(r.x - 1) + ".75\" VPOS=\"" + num(r.y - 1) + ".5\" WIDTH=\"" +
            num(r.width) + ".45\" HEIGHT=\"" + num(r.height) + ".4\"";
    else
      box = " HPOS=\"" + num(r.x) + "\" VPOS=\"" + num(r.y) + "\" WIDTH=\"" + num(r.width) +
            "\" HEIGHT=\"" + num(r.height) + "\"";
    std::string block = "<" + element + " ID=\"b" + num(++id) + "\"" + box + ">";
    // Blocks with an odd number write "x,y" pairs and those with an even number put a blank
    // between x and y, so both spellings of POINTS are read in one file.
    if (!s.rectangle || form == AltoForm::kPolygons)
      block += "<Shape><Polygon POINTS=\"" + joinedPoints(s.contour, id % 2 ? "," : " ") +
               "\"/></Shape>";
    // The line repeats the box of its block. It must not be counted as a region of its own, or the
    // result would hold more regions than there are shapes.
    if (s.label == kTextLabel) block += "<TextLine" + box + "><String CONTENT=\"x\"/></TextLine>";
    block += "</" + element + ">";
    // Tesseract puts every text block into a ComposedBlock.
    text += id % 3 == 0 ? "<ComposedBlock ID=\"c" + num(id) + "\">" + block + "</ComposedBlock>\n"
                        : block + "\n";
  }
  return text + "</PrintSpace></Page></Layout></alto>\n";
}

// Writes the hOCR form. The DOCTYPE and the ocr_separator at the top are there to be passed over:
// neither may fail the reading or add a region.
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
    // The right and lower edges of a bbox are exclusive here: corners 10 and 19 across, 20 and 24
    // down, give "bbox 10 20 20 25".
    const std::string bbox =
        "bbox " + num(r.x) + " " + num(r.y) + " " + num(r.x + r.width) + " " + num(r.y + r.height);
    // A polygon is written with its bbox after it, so the reader has to prefer the poly outline;
    // taking the bbox would enlarge the region and change the figures.
    const std::string title =
        s.rectangle ? bbox : "poly " + joinedPoints(s.contour, " ") + "; " + bbox;
    // The ocr_carea and the ocr_par inside it carry the same outline, and together they must give
    // one region, not two. The line and word inside have the bbox alone and must not be counted at
    // this level.
    if (s.label == kTextLabel)
      text += "<div class='ocr_carea' id='block_" + num(++id) + "' title=\"" + title +
              "\"><p class='ocr_par' title=\"" + title + "\"><span class='ocr_line' title=\"" +
              bbox + "; baseline 0 -3\"><span class='ocrx_word' title='" + bbox +
              "; x_wconf 90'>x</span></span></p></div>\n";
    else
      text +=
          "<div class='ocr_photo' id='block_" + num(++id) + "' title=\"" + title + "\"></div>\n";
  }
  return text + "</div></body></html>\n";
}

// Exact equality without a tolerance. A figure with nothing to measure is NaN, as for non-text ink
// when neither side has any, and NaN compares unequal to itself, so two of them are matched
// explicitly.
bool sameFigure(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Compares the summary figures and then the account of every region on both sides, so that errors
// which cancel out in the totals still show.
void expectSameEvaluation(const PageEvaluation& actual, const PageEvaluation& expected) {
  // Runs over the table of figure fields through pointers to members, so a figure added to that
  // table is compared here without a change.
  for (const auto& field : kSummaryFigureFields) {
    SCOPED_TRACE(field.name);
    EXPECT_TRUE(sameFigure(actual.figures.*field.value, expected.figures.*field.value))
        << actual.figures.*field.value << " vs " << expected.figures.*field.value;
  }
  // The address tells which side is at hand and so picks its counterpart in expected.
  for (const auto* sides : {&actual.groundTruth, &actual.result}) {
    const auto& other = sides == &actual.groundTruth ? expected.groundTruth : expected.result;
    // Stops this function before the loop could index past the end of the shorter list. The
    // calling test goes on with its next comparison.
    ASSERT_EQ(sides->size(), other.size());
    for (std::size_t i = 0; i < other.size(); ++i) {
      EXPECT_EQ((*sides)[i].status, other[i].status);
      EXPECT_EQ((*sides)[i].ink, other[i].ink);
      EXPECT_EQ((*sides)[i].overlaps.size(), other[i].overlaps.size());
    }
  }
}

// Gives each test its own directory with a copy of the sample page and its ground truth, so that
// files written by a test stay out of the source tree.
class FormatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = makeTempDir();
    fs::copy_file(kSample + "/page.png", dir + "/page.png");
    fs::copy_file(kSample + "/page.xml", dir + "/page.xml");
  }
  void TearDown() override { fs::remove_all(dir); }

  // Takes file names inside dir. The converted ground truth lands in dir/converted as the name of
  // the ground truth plus "_converted", so a second call with the same ground truth writes to the
  // same place.
  PageEvaluation evaluate(const std::string& gt, const std::string& result) {
    return evaluatePage(makeEvaluationPaths("", dir + "/page.png", dir + "/" + gt,
                                            dir + "/" + result, dir + "/converted"));
  }

  std::string dir;
};

}  // namespace

// Each form is evaluated twice, once on either side, and compared with a reference made from the
// label file or from the plain 2019 PAGE file. Several seeds are used so that polygons, thin
// rectangles and blocks of both classes come up in varying order.
TEST_F(FormatsTest, EveryFormatGivesTheFiguresOfTheContourLabelFile) {
  // Made once before the first evaluation; the seeds then reuse it and overwrite each other's
  // files.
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
    // All forms are written before the first evaluation, because the reference for the
    // ground-truth side already reads page2019.xml.
    for (const auto& form : forms) writeFile(dir + "/" + form.name, form.text);

    // As the result, against the sample's ground truth.
    const PageEvaluation reference = evaluate("page.xml", "labels.xml");
    // As the ground truth, against the regions as a result.
    const PageEvaluation referenceGt = evaluate("page2019.xml", "labels.xml");
    const std::string referenceConverted = readFile(dir + "/converted/page2019.xml_converted");
    // An empty reference would equal any other empty conversion, and the comparison below would
    // then prove nothing.
    ASSERT_FALSE(referenceConverted.empty());
    for (const auto& form : forms) {
      SCOPED_TRACE(form.name);
      const PageEvaluation asResult = evaluate("page.xml", form.name);
      // Ties the count to the shapes themselves and not just to the reference, so a nested line, a
      // separator or a wrapper read as a region is caught.
      EXPECT_EQ(asResult.result.size(), shapes.size());
      expectSameEvaluation(asResult, reference);
      const PageEvaluation asGroundTruth = evaluate(form.name, "labels.xml");
      expectSameEvaluation(asGroundTruth, referenceGt);
      EXPECT_EQ(readFile(dir + "/converted/" + form.name + "_converted"), referenceConverted);
    }
  }
}

// One Tesseract run of a real page written as hOCR, ALTO and TSV (testdata/realpages): the
// default rules read the same paragraphs, pictures non-text and separators left out, so each
// gives the same regions and figures, at the level of regions and of lines.
TEST_F(FormatsTest, OneTesseractRunGivesOneAnswerInEveryFormat) {
  const std::string pages = std::string(SEGSCORE_SOURCE_DIR) + "/testdata/realpages";
  // Both levels are run because a format could agree on its blocks and still differ in the lines
  // inside them.
  for (const char* level : {"regions", "lines"}) {
    SCOPED_TRACE(level);
    std::vector<ordered_json> answers;
    for (const char* result :
         {"tesseract_0017.hocr", "tesseract_0017.alto.xml", "tesseract_0017.tsv"}) {
      SCOPED_TRACE(result);
      // The "-" after --json sends the JSON to standard output, from where it is parsed below. The
      // last two arguments are the standard input and the working directory of the run.
      const RunResult run = runSegscore(
          {"score", "--image", pages + "/INPUT_0017.tif", "--gt", pages + "/PAGE_0017_PAGE.xml",
           "--result", pages + "/" + result, "--level", level, "--json", "-"},
          "", dir);
      // Stops before parsing, since a failed run need not leave any JSON, and shows what the
      // program wrote to standard error.
      ASSERT_EQ(run.status, 0) << run.err;
      const ordered_json json = ordered_json::parse(run.out);
      ordered_json answer;
      // The confusion matrix and the AP of each kind name each format's own elements.
      for (const char* key : {"figures", "inkFigures", "regionMatching", "averagePrecision"})
        answer[key] = json[key];
      answer["regionMatching"].erase("confusion");
      answer["averagePrecision"].erase("kinds");
      answer["averagePrecision"].erase("categories");
      int text = 0, nonText = 0;
      // The conditional yields the counter itself, so the increment goes to one of the two. Any
      // class other than "text" counts as non-text.
      for (const ordered_json& region : json["resultRegions"])
        ++(region["class"] == "text" ? text : nonText);
      answer["text"] = text;
      answer["nonText"] = nonText;
      answers.push_back(answer);
    }
    // Tesseract found 6 paragraphs and a picture on the page, and 22 lines.
    EXPECT_EQ(answers[0]["text"], std::string(level) == "regions" ? 6 : 22);
    // The picture counts among the regions but not at the level of lines.
    EXPECT_EQ(answers[0]["nonText"], std::string(level) == "regions" ? 1 : 0);
    // Equality covers the figures and the counts together. The fixed numbers above keep it from
    // passing on three answers that are equally wrong or empty.
    EXPECT_EQ(answers[1], answers[0]);
    EXPECT_EQ(answers[2], answers[0]);
  }
}

TEST_F(FormatsTest, TesseractsAltoAndHocrOfTheSampleHoldTheSameBlocks) {
  // Tesseract's ALTO TextBlock is its hOCR ocr_par (its ocr_carea is the ALTO ComposedBlock):
  // the default rules read both.
  ReadOptions options;
  options.side = RegionSide::kResult;
  const RegionFile alto = readRegionFile(kSample + "/tesseract/page.alto.xml", options);
  const RegionFile hocr = readRegionFile(kSample + "/tesseract/page.hocr", options);
  EXPECT_EQ(alto.format, Format::kAlto);
  EXPECT_EQ(hocr.format, Format::kHocr);
  // The fixed count makes sure that the loop below compares something. The sizes must agree before
  // it indexes both lists with one counter.
  ASSERT_EQ(alto.regions.size(), 9u);
  ASSERT_EQ(hocr.regions.size(), alto.regions.size());
  for (std::size_t i = 0; i < alto.regions.size(); ++i) {
    SCOPED_TRACE(i);
    // Compared index by index, so the blocks must also come in the same order in both files.
    EXPECT_EQ(alto.regions[i].contour, hocr.regions[i].contour);
    EXPECT_EQ(alto.regions[i].label, kTextLabel);
  }
  EXPECT_TRUE(alto.warnings.empty());
  EXPECT_TRUE(hocr.unread.empty());
}

namespace {

// Runs the command line on a small generated page. The names page.png, page.xml and
// page_result.xml used in the tests are files of that page, and each test adds the inputs it wants
// to vary.
class FormatOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = makeTempDir();
    page = writeMixedPage(dir, "page");
  }
  void TearDown() override { fs::remove_all(dir); }

  // Scores gt.xml against the generated result. The names are relative because the run takes dir
  // as its working directory. A test has to write gt.xml before it calls this; the extra arguments
  // go at the end.
  RunResult score(std::vector<std::string> more) {
    std::vector<std::string> args = {"score",  "--image",  "page.png",       "--gt",
                                     "gt.xml", "--result", "page_result.xml"};
    args.insert(args.end(), more.begin(), more.end());
    return runSegscore(args, "", dir);
  }

  std::string dir;
  PageFiles page;
};

}  // namespace

// A bad rule is reported with status 2, unlike bad input files, which end with status 1.
TEST_F(FormatOptionsTest, ClassRulesThatDoNotParseAreUsageErrorsAndWriteNothing) {
  writeFile(dir + "/gt.xml", readFile(page.groundTruth));
  writeFile(dir + "/rules.txt",
            "# the preset\npage-all\nGraphicRegion=text # illustrations\n"
            "Graphic=out\n");
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--classes", "TextRegion=text,TextRegion=out"},
       "segscore: error: --classes: two rules for \"TextRegion\"\n"},
      {{"--classes", "TextRegion=txt"},
       "segscore: error: --classes: \"TextRegion=txt\": the class is text, non-text or out\n"},
      {{"--classes-file", "rules.txt"},
       "segscore: error: rules.txt: line 4: \"Graphic=out\": \"Graphic\" is no region kind (a "
       "PAGE region element such as TextRegion or TextRegion:header, an ALTO block, an hOCR "
       "class, a DocLayNet or PubLayNet category)\n"},
      {{"--classes-file", "missing.txt"},
       "segscore: error: missing.txt: cannot open: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    std::vector<std::string> args = c.args;
    // Both outputs are asked for so that their absence means something.
    args.insert(args.end(), {"--report", "report.xml", "--converted-dir", "conv"});
    const RunResult run = score(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fileExists(dir + "/report.xml"));
    // The directory itself must not exist: the rules are checked before any output is prepared.
    EXPECT_FALSE(fileExists(dir + "/conv"));
  }
}

// One ground truth is scored under the default rules, under page-all and under page-all with
// --nested. It reads as 1, 2 and then 3 regions, and the notes must name the right cause for
// whatever is left out.
TEST_F(FormatOptionsTest, ClassesAndWarningsReachTheSummaryAndTheJson) {
  // The ground truth prefixed, with a GraphicRegion, a decimal point and a nested region.
  writeFile(dir + "/gt.xml",
            "<pc:PcGts xmlns:pc=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/"
            "2019-07-15\"><pc:Page><pc:TextRegion id=\"t1\"><pc:Coords points=\"5,5 40,5 40,30 "
            "5.4,30\"/></pc:TextRegion><pc:GraphicRegion id=\"g1\"><pc:Coords points=\"95,95 "
            "120,95 120,120 95,120\"/><pc:TextRegion><pc:Coords points=\"1,1\"/></pc:TextRegion>"
            "</pc:GraphicRegion></pc:Page></pc:PcGts>");
  const RunResult plain = score({});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::string warning =
      "segscore: warning: gt.xml: coordinates with a decimal fraction are rounded to the nearest "
      "pixel (the first, \"5.4\", in TextRegion 1 (id \"t1\"))\n";
  // Warnings go to standard error, so the summary on standard output can be compared whole.
  EXPECT_EQ(plain.err, warning);
  // One of the three result regions matches the single ground-truth region: recall is 1/1,
  // precision 1/3, and F1 is 2 * (1/3) / (4/3) = 0.5. Non-text ink is nan because neither side has
  // a non-text region.
  EXPECT_EQ(plain.out,
            "regions      F1 0.500000  matched 1  merged 0  split 0  missed 0  of 1 ground-truth "
            "regions\n"
            "             recall 1.000000  precision 0.333333  mean IoU 1.000000\n"
            "  of 1 ground-truth regions: 1 matched\n"
            "  of 3 result regions: 2 false detections, 1 matched\n"
            "ink text     F1 0.666667  recall 1.000000  precision 0.500000  IoU 0.500000\n"
            "ink non-text F1 nan  recall nan  precision nan  IoU nan\n"
            "pixel level  precision 1.000000  recall 1.000000  accuracy 1.000000  F1 1.000000\n"
            "block level  precision 1.000000  recall 1.000000  accuracy 1.000000  F1 1.000000\n"
            "ground truth 1 region: 1 text and 0 non-text scored, 0 not scored\n"
            "result       3 regions: 3 text and 0 non-text scored, 0 not scored\n"
            "not read     1 GraphicRegion (PAGE reads only TextRegion and ImageRegion by "
            "default; --classes page-all reads them)\n"
            "not read     1 TextRegion inside GraphicRegion (inside another region, not directly "
            "under Page; --nested reads them)\n");

  const RunResult ruled = score({"--classes", "page-all", "--json", "-"});
  ASSERT_EQ(ruled.status, 0) << ruled.err;
  EXPECT_EQ(ruled.err, warning);
  const auto json = nlohmann::json::parse(ruled.out);
  // The GraphicRegion has joined the TextRegion. The region inside it stays unread, as page-all
  // changes classes and not nesting.
  ASSERT_EQ(json["groundTruthRegions"].size(), 2u);
  EXPECT_EQ(json["groundTruthRegions"][1]["element"], "GraphicRegion");
  EXPECT_EQ(json["unreadGroundTruthRegions"].dump(), R"({"TextRegion inside GraphicRegion":1})");
  // With the class rules the cause is still the nesting, and the note says so.
  const RunResult note = score({"--classes", "page-all"});
  EXPECT_NE(note.out.find("\nnot read     1 TextRegion inside GraphicRegion (inside another "
                          "region, not directly under Page; --nested reads them)\n"),
            std::string::npos)
      << note.out;
  EXPECT_EQ(json["warnings"].size(), 1u);
  // The first 36 characters are exactly the list of text kinds; the rest of the string is left
  // open here.
  EXPECT_EQ(json["classes"].get<std::string>().substr(0, 36),
            "text: TextBlock, TextRegion, ocr_par");
  const RunResult summary = score({"--classes", "page-all", "--nested"});
  EXPECT_NE(summary.out.find("\nclasses      text: TextBlock, TextRegion, ocr_par; non-text: "),
            std::string::npos)
      << summary.out;
  // The third region is the one inside the GraphicRegion, which --nested now reads.
  EXPECT_NE(summary.out.find("ground truth 3 regions"), std::string::npos) << summary.out;
}

TEST_F(FormatOptionsTest, ARulesFileReadsTheSameWithAByteOrderMark) {
  writeFile(dir + "/gt.xml", readFile(page.groundTruth));
  const std::string rules = "GraphicRegion=text\nImageRegion=out # not counted\n";
  writeFile(dir + "/plain.txt", rules);
  // The mark stands directly before the first rule. Were it kept as text, it would become part of
  // the name GraphicRegion, and the rule would name no known kind.
  writeFile(dir + "/marked.txt", "\xEF\xBB\xBF" + rules);
  const RunResult plain = score({"--classes-file", "plain.txt", "--json", "-"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const RunResult marked = score({"--classes-file", "marked.txt", "--json", "-"});
  ASSERT_EQ(marked.status, 0) << marked.err;
  const auto json = nlohmann::json::parse(marked.out);
  EXPECT_EQ(json["classes"], nlohmann::json::parse(plain.out)["classes"]);
  // Shows that the first rule was taken in; equal strings alone could also mean that both runs
  // missed it.
  EXPECT_NE(json["classes"].get<std::string>().find("GraphicRegion"), std::string::npos);
}

TEST_F(FormatOptionsTest, BatchRecordsTheClassRulesInItsSummary) {
  // One page per line: image, ground truth and result, separated by tabs.
  writeFile(dir + "/list.tsv", "page.png\tpage.xml\tpage_result.xml\n");
  const RunResult plain = runSegscore({"batch", "list.tsv", "--out", "plain"}, "", dir);
  ASSERT_EQ(plain.status, 0) << plain.err;
  // Without class rules the summary has no "classes" key at all, so the raw text is searched for
  // the quoted name.
  EXPECT_EQ(readFile(dir + "/plain/summary.json").find("\"classes\""), std::string::npos);
  const RunResult ruled =
      runSegscore({"batch", "list.tsv", "--out", "ruled", "--classes", "page-all"}, "", dir);
  ASSERT_EQ(ruled.status, 0) << ruled.err;
  const auto json = nlohmann::json::parse(readFile(dir + "/ruled/summary.json"));
  EXPECT_EQ(json["classes"].get<std::string>().substr(0, 10), "text: Text");
}

// An inch is 25.4 mm, or 254 tenths of a millimetre, so at 254 dpi one unit is one pixel: HPOS 5
// with WIDTH 36 covers pixels 5 to 40.
TEST_F(FormatOptionsTest, AltoInPhysicalUnitsTakesTheResolutionOfTheImageOrOfDpi) {
  writeFile(dir + "/gt.xml", readFile(page.groundTruth));
  // The result's three rectangles in tenths of a millimetre, which at 254 dpi are pixels.
  writeFile(
      dir + "/alto.xml",
      "<alto><Description><MeasurementUnit>mm10</MeasurementUnit></Description><Layout>"
      "<Page><PrintSpace><TextBlock HPOS=\"5\" VPOS=\"5\" WIDTH=\"36\" HEIGHT=\"26\"/>"
      "<TextBlock HPOS=\"95\" VPOS=\"95\" WIDTH=\"26\" HEIGHT=\"26\"/><TextBlock HPOS=\"150\" "
      "VPOS=\"250\" WIDTH=\"41\" HEIGHT=\"41\"/></PrintSpace></Page></Layout></alto>");
  // The same three rectangles from the generated result file, as the reference for the figures
  // below.
  const RunResult labels = score({"--json", "-"});
  const RunResult noDpi = runSegscore({"score", "--image", "page.png", "--gt", "gt.xml", "--result",
                                       "alto.xml", "--report", "r.xml"},
                                      "", dir);
  // The image records no resolution and none is given, so the run must fail and not guess a scale.
  EXPECT_EQ(noDpi.status, 1);
  EXPECT_EQ(noDpi.err,
            "segscore: error: alto.xml: MeasurementUnit mm10 needs the page's resolution: "
            "page.png: records no resolution (give one with --dpi)\n");
  EXPECT_FALSE(fileExists(dir + "/r.xml"));
  const RunResult dpi = runSegscore({"score", "--image", "page.png", "--gt", "gt.xml", "--result",
                                     "alto.xml", "--dpi", "254", "--json", "-"},
                                    "", dir);
  ASSERT_EQ(dpi.status, 0) << dpi.err;
  // Just the figures are compared, since the ALTO regions also carry element names that the label
  // file does not have.
  EXPECT_EQ(nlohmann::json::parse(dpi.out)["figures"],
            nlohmann::json::parse(labels.out)["figures"]);
}

// Every case puts one broken file on one side and a good file on the other. The message must name
// the file and, where there is one, the element, its number and its id.
TEST_F(FormatOptionsTest, BadInputInEveryReaderIsOneLineAndWritesNothing) {
  writeFile(dir + "/gt.xml", readFile(page.groundTruth));
  // A std::string, so that the cases below can append their literals to it with +.
  const std::string alto =
      "<alto xmlns=\"http://www.loc.gov/standards/alto/ns-v4#\"><Layout><Page><PrintSpace>";
  const struct {
    const char* side;  // "gt" or "result"
    std::string text;
    std::string err;
  } cases[] = {
      {"result",
       alto + "<TextBlock ID=\"b1\" HPOS=\"1\" VPOS=\"1\" HEIGHT=\"3\"/></PrintSpace>"
              "</Page></Layout></alto>",
       "bad.xml: TextBlock 1 (ID \"b1\"): no \"WIDTH\" (and no Shape)"},
      {"gt",
       alto + "<Illustration HPOS=\"1\" VPOS=\"-1\" WIDTH=\"3\" HEIGHT=\"3\"/></PrintSpace>"
              "</Page></Layout></alto>",
       "bad.xml: Illustration 1: \"VPOS\": negative: \"-1\""},
      {"result", "<alto><Description><MeasurementUnit>cm</MeasurementUnit></Description></alto>",
       "bad.xml: MeasurementUnit \"cm\" is none of pixel, mm10 and inch1200"},
      {"result", "<html><body><div class='ocr_carea' title='bbox 1 2 3 4'>",
       "bad.xml: at the end of the file (it ends too soon): an element is not closed (an hOCR "
       "file is read as XHTML, which must be well-formed XML)"},
      {"gt", "<html><body><div class='ocr_photo' id='p' title='poly 1 2 3'/></body></html>",
       "bad.xml: ocr_photo 1 (id \"p\"): \"poly\": odd number of values (3) in \"1 2 3\""},
      {"result",
       "<PcGts xmlns=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/2010-03-19\"><Page>"
       "<TextRegion id=\"r1\"><Coords><Point x=\"1\"/></Coords></TextRegion></Page></PcGts>",
       "bad.xml: TextRegion 1 (id \"r1\"): Point 1: no \"y\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    writeFile(dir + "/bad.xml", c.text);
    const bool gt = std::string(c.side) == "gt";
    const RunResult run = runSegscore(
        {"score", "--image", "page.png", "--gt", gt ? "bad.xml" : "gt.xml", "--result",
         gt ? "page_result.xml" : "bad.xml", "--report", "report.xml", "--converted-dir", "conv"},
        "", dir);
    EXPECT_EQ(run.status, 1);
    // The whole of standard error is compared, so a second line or a stray warning would fail the
    // test.
    EXPECT_EQ(run.err, "segscore: error: " + c.err + "\n");
    EXPECT_FALSE(fileExists(dir + "/report.xml"));
    // is_empty throws when the path does not exist, so this also requires that the directory was
    // made. That differs from a usage error, which leaves no directory behind.
    EXPECT_TRUE(fs::is_empty(dir + "/conv"));
  }
}

// Without arguments the program takes the names from standard input, in the order report, image,
// ground truth, result. The same page is run twice, once with the generated files and once in
// other formats.
TEST_F(FormatOptionsTest, TheDialogueReadsEveryFormatAndShowsItsWarnings) {
  const RunResult plain = runSegscore({}, "plain.xml page.png page.xml page_result.xml\n", dir);
  ASSERT_EQ(plain.err, "");
  // The same ground truth prefixed, with a fraction that rounds to the same pixel, and the
  // result as hOCR.
  writeFile(dir + "/gt.xml",
            "<pc:PcGts xmlns:pc=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/"
            "2019-07-15\"><pc:Page><pc:TextRegion id=\"t1\"><pc:Coords points=\"5,5 40,5 40,30 "
            "5.4,30\"/></pc:TextRegion><pc:ImageRegion id=\"i1\"><pc:AlternativeImage/>"
            "<pc:Coords points=\"95,95 120,95 120,120 95,120\"/></pc:ImageRegion></pc:Page>"
            "</pc:PcGts>");
  // The edges are exclusive: "5 5 41 31" covers pixels 5 to 40 across and 5 to 30 down, the same
  // rectangle as in the label file.
  writeFile(dir + "/result.hocr",
            "<html><body><div class='ocr_carea' title='bbox 5 5 41 31'/><div class='ocr_carea' "
            "title='bbox 95 95 121 121'/><div class='ocr_carea' title='bbox 150 250 191 "
            "291'/></body></html>");
  const RunResult formats = runSegscore({}, "formats.xml page.png gt.xml result.hocr\n", dir);
  EXPECT_EQ(formats.err,
            "segscore: warning: gt.xml: coordinates with a decimal fraction are rounded to the "
            "nearest pixel (the first, \"5.4\", in TextRegion 1 (id \"t1\"))\n");
  // In the dialogue the converted file is written beside the ground truth. The point at 5.4 rounds
  // to 5, so both conversions hold the same text.
  EXPECT_EQ(readFile(dir + "/gt.xml_converted"), readFile(dir + "/page.xml_converted"));
  // The reports differ only in the names of the files.
  std::string report = readFile(dir + "/formats.xml");
  // Replaces the first occurrence of each name, so the reports agree only if a name stands there
  // once. If a name is absent, find returns npos and replace throws, which fails the test.
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"gt.xml_converted", "page.xml_converted"}, {"result.hocr", "page_result.xml"}})
    report.replace(report.find(from), from.size(), to);
  EXPECT_EQ(report, readFile(dir + "/plain.xml"));
}

// Regions read from hOCR keep their element name and id, so an entry in the JSON can be traced
// back to its block in the file.
TEST_F(FormatOptionsTest, AResultInItsFormatNamesItsRegionsInTheJson) {
  writeFile(dir + "/gt.xml", readFile(page.groundTruth));
  writeFile(dir + "/r.hocr",
            "<html><body><div class='ocr_carea' id='block_1' title='bbox 5 5 41 31'/>"
            "<div class='ocr_photo' title='bbox 95 95 121 121'/></body></html>");
  const RunResult labels = score({"--json", "-"});
  // A label file has no element names, so the key is left out and not set to null.
  EXPECT_FALSE(nlohmann::json::parse(labels.out)["resultRegions"][0].contains("element"));
  const RunResult hocr = runSegscore(
      {"score", "--image", "page.png", "--gt", "gt.xml", "--result", "r.hocr", "--json", "-"}, "",
      dir);
  ASSERT_EQ(hocr.status, 0) << hocr.err;
  const auto regions = nlohmann::json::parse(hocr.out)["resultRegions"];
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(regions[0]["element"], "ocr_carea");
  EXPECT_EQ(regions[0]["id"], "block_1");
  EXPECT_EQ(regions[1]["element"], "ocr_photo");
  // The second block was written without an id, which gives null; the element and class are still
  // filled in.
  EXPECT_TRUE(regions[1]["id"].is_null());
  EXPECT_EQ(regions[1]["class"], "non-text");
}

}  // namespace segscore
