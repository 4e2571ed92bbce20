/*
 * Checks parseBaselineFile on documents held as strings, so nothing is read from disk. One test
 * writes the same two baselines in PAGE, in both ALTO forms and in hOCR, and expects equal lines
 * and page size from each. The other feeds input that must be refused and compares the whole
 * message, fetched through messageOf, so a change of wording or of the named place fails it.
 */
#include "regionfiles/baseline_file.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace segscore {
namespace {

// The second line drops 10 pixels over 190, which the hOCR text below writes as the slope 10 / 190
// = 0.0526316.
const Polygon kFirst = {{10, 50}, {200, 50}};
const Polygon kSecond = {{10, 100}, {200, 110}};

// An exception not derived from std::runtime_error escapes and fails the test. The text returned
// when nothing is thrown equals no expected message, so input accepted by mistake shows as a
// mismatch.
std::string messageOf(const std::string& text, const std::string& name) {
  try {
    parseBaselineFile(text, name);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(ParseBaselineFile, EachFormatGivesThePagesBaselines) {
  const std::string page =
      "<PcGts><Page imageWidth=\"300\" imageHeight=\"200\">"
      "<TextRegion id=\"r1\"><Coords points=\"0,0 1,1\"/>"
      "<TextLine id=\"l1\"><Coords points=\"0,0 1,1\"/><Baseline points=\"10,50 200,50\"/>"
      "</TextLine></TextRegion>"
      // A text line inside a table's region, read all the same.
      "<TableRegion><TextRegion><TextLine id=\"l2\"><Baseline points=\"10,100 200,110\"/>"
      "</TextLine><TextLine id=\"l3\"/><TextLine id=\"l4\"><Baseline points=\"5,5\"/>"
      "</TextLine></TextRegion></TableRegion></Page></PcGts>";
  const std::string alto4 =
      "<alto><Layout><Page WIDTH=\"300\" HEIGHT=\"200\"><PrintSpace><TextBlock>"
      "<TextLine ID=\"a\" BASELINE=\"10,50 200,50\"/><TextLine ID=\"b\" "
      "BASELINE=\"10,100 200,110\"/><TextLine ID=\"c\"/></TextBlock>"
      "<TextBlock><TextLine ID=\"d\" BASELINE=\"5,5\"/></TextBlock>"
      "</PrintSpace></Page></Layout></alto>";
  // Line a gives a single y, so its ends come from the box: x runs from 10 to 10 + 190 = 200 at y
  // = 50. Line d's "5,5" is a list of one point, not a single y, and so counts as too short.
  const std::string altoOld =
      "<alto><Layout><Page WIDTH=\"300\" HEIGHT=\"200\"><PrintSpace><TextBlock>"
      "<TextLine ID=\"a\" HPOS=\"10\" VPOS=\"30\" WIDTH=\"190\" HEIGHT=\"25\" BASELINE=\"50\"/>"
      "<TextLine ID=\"b\" BASELINE=\"10,100 200,110\"/><TextLine ID=\"c\"/>"
      "<TextLine ID=\"d\" BASELINE=\"5,5\"/></TextBlock></PrintSpace></Page></Layout></alto>";
  // (10, 60 - 10) to (200, 60 - 10); (10, 115 - 15) to (200, 115 + 0.0526316 * 190 - 15).
  const std::string hocr =
      "<html><body><div class=\"ocr_page\" title=\"bbox 0 0 300 200\">"
      "<span class=\"ocr_line\" id=\"h1\" title=\"bbox 10 20 200 60; baseline 0 -10\"/>"
      "<p class=\"ocr_par\"><span class=\"ocr_line\" id=\"h2\" "
      "title=\"bbox 10 80 200 115; baseline 0.0526316 -15; x_size 20\"/>"
      "<span class=\"ocr_line\" title=\"bbox 1 1 5 5\"/></p>"
      "</div></body></html>";
  struct Case {
    const char* name;
    std::string text;
    const char* format;
    // 0 for hOCR, where a slope and an offset give both ends from the bbox.
    int tooShort;
  };
  for (const Case& c :
       {Case{"page.xml", page, "PAGE", 1}, Case{"alto4.xml", alto4, "ALTO", 1},
        Case{"alto3.xml", altoOld, "ALTO", 1}, Case{"page.hocr", hocr, "hOCR", 0}}) {
    SCOPED_TRACE(c.name);
    const BaselineFile file = parseBaselineFile(c.text, c.name);
    EXPECT_EQ(file.format, c.format);
    EXPECT_EQ(file.lines, (std::vector<Polygon>{kFirst, kSecond}));
    EXPECT_EQ(file.withoutBaseline, 1);
    EXPECT_EQ(file.tooShort, c.tooShort);
    EXPECT_EQ(file.pageSize, cv::Size(300, 200));
    std::vector<std::string> warnings = {std::string(c.name) +
                                         ": 1 text line has no baseline and is left out"};
    if (c.tooShort)
      warnings.push_back(std::string(c.name) +
                         ": 1 baseline has fewer than two points and is left out");
    EXPECT_EQ(file.warnings, warnings);
  }
  // Lines left out take no entry in ids, so l3 and l4 are missing and an index means the same line
  // in ids and lines.
  EXPECT_EQ(parseBaselineFile(page, "p").ids, (std::vector<std::string>{"l1", "l2"}));
}

TEST(ParseBaselineFile, RefusalsNameTheFileAndThePlace) {
  const struct {
    std::string text, message;
  } cases[] = {
      {"level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\t"
       "text\n",
       "f: Tesseract's TSV has no baselines: give PAGE, ALTO or hOCR"},
      {"{\"images\": []}", "f: a COCO file has no baselines: give PAGE, ALTO or hOCR"},
      {"<PcGts><Page><TextLine id=\"x\"><Baseline points=\"1,2 3\"/></TextLine></Page></PcGts>",
       "f: TextLine 1 (id \"x\"): Baseline \"points\": odd number of values (3) in \"1,2 3\""},
      {"<alto><TextLine ID=\"x\" BASELINE=\"7\" WIDTH=\"4\"/></alto>",
       "f: TextLine 1 (ID \"x\"): no \"HPOS\""},
      {"<alto><Description><MeasurementUnit>mm10</MeasurementUnit></Description></alto>",
       "f: MeasurementUnit \"mm10\": baselines are read in pixels only"},
      {"<html><span class=\"ocr_line\" title=\"bbox 1 2 3 4; baseline 0.1\"/></html>",
       "f: ocr_line 1: \"baseline\": not 2 numbers in \"0.1\""},
      {"<html><span class=\"ocr_line\" title=\"bbox 1 2 3 4; baseline 0.1 x\"/></html>",
       "f: ocr_line 1: \"baseline\": not a number in \"0.1 x\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The name "f" has no extension, so the TSV and COCO texts must be recognised by their
    // content.
    EXPECT_EQ(messageOf(c.text, "f"), c.message);
  }
}

}  // namespace
}  // namespace segscore
