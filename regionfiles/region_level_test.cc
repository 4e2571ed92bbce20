/*
 * Checks that small pages in PAGE, ALTO, hOCR and Tesseract TSV give the right regions, lines and
 * words, and that bad scores and faulty TSV files give the right messages. parseAt sends a text
 * through the recogniser and the format's reader as a result file, and describe turns the regions
 * into lines of text that are compared whole. The page texts are shared constants; later tests cut
 * kTsv after its header or before its first word's confidence to build their own files, so a
 * change to its first rows changes those cases too.
 */
#include "regionfiles/region_file.h"
#include "regionfiles/region_score.h"
#include "regionfiles/test_support.h"

#include <sstream>
#include <string>
#include <vector>

namespace segscore {

namespace {

// Each region read as "kind id score label: x,y x,y ...".
std::vector<std::string> describe(const RegionFile& file) {
  // Scores are printed with the stream's six significant digits, so 96.063751 shows as 96.0638 and
  // 1.0 as 1. A region without an id leaves two spaces in a row, as in "ocr_par  1 1:". Only the
  // contour's first part is printed, and it must exist.
  std::vector<std::string> lines;
  for (const Region& r : file.regions) {
    std::ostringstream line;
    line << regionKind(r) << " " << r.id << " " << r.score << " " << r.label << ":";
    for (const cv::Point& p : r.contour.parts.front()) line << " " << p.x << "," << p.y;
    lines.push_back(line.str());
  }
  return lines;
}

// The name ends in .xml for TSV texts too: the format is found from the content, and the name
// appears in the messages.
RegionFile parseAt(const std::string& text, RegionLevel level) {
  ReadOptions options;
  options.side = RegionSide::kResult;
  options.level = level;
  return parseRegionFile(text, "f.xml", options);
}

// A page of each format with two regions (one non-text), three lines and four words; scores
// on some of them, in the places each format keeps them.
const std::string kPage =
    "<PcGts xmlns=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15\"><Page>"
    "<TextRegion id=\"r1\"><Coords points=\"0,0 50,0 50,20 0,20\" conf=\"0.9\"/>"
    "<TextLine id=\"l1\" conf=\"0.7\"><Coords points=\"1,1 40,1 40,9 1,9\"/>"
    "<Word id=\"w1\"><Coords points=\"1,1 9,1 9,9\" conf=\"0.25\"/></Word>"
    "<Word id=\"w2\"><Coords points=\"11,1 19,1 19,9\"/></Word></TextLine>"
    "<TextLine id=\"l2\" conf=\"0.1\"><Coords points=\"1,11 40,11 40,19 1,19\" conf=\"0.5\"/>"
    "<Word id=\"w3\"><Coords points=\"1,11 9,11 9,19\"/></Word></TextLine></TextRegion>"
    "<ImageRegion id=\"i1\" conf=\"0.3\"><Coords points=\"60,0 90,0 90,30\"/></ImageRegion>"
    "<TableRegion id=\"t\"><Coords points=\"0,40 9,40 9,49\"/><TextRegion id=\"r2\">"
    "<Coords points=\"0,40 9,40 9,49\"/><TextLine id=\"l3\"><Coords points=\"0,40 9,40 9,49\"/>"
    "<Word id=\"w4\"><Coords points=\"0,40 9,40 9,49\"/></Word></TextLine></TextRegion>"
    "</TableRegion></Page></PcGts>";

// Line l1 has a fractional width: its right edge, 1 + 39.5 = 40.5, rounds to 41, and as the edge
// lies outside the box, its last column is 40. Line l2 has no box, only a polygon, whose points
// are kept as they stand.
const std::string kAlto =
    "<alto xmlns=\"http://www.loc.gov/standards/alto/ns-v4#\"><Layout><Page><PrintSpace>"
    "<ComposedBlock ID=\"c\"><TextBlock ID=\"b1\" HPOS=\"0\" VPOS=\"0\" WIDTH=\"50\" "
    "HEIGHT=\"20\"><TextLine ID=\"l1\" HPOS=\"1\" VPOS=\"1\" WIDTH=\"39.5\" HEIGHT=\"8\" "
    "WC=\"0.7\">"
    "<String ID=\"s1\" HPOS=\"1\" VPOS=\"1\" WIDTH=\"8\" HEIGHT=\"8\" WC=\"0.96\"/><SP/>"
    "<String ID=\"s2\" HPOS=\"11\" VPOS=\"1\" WIDTH=\"8\" HEIGHT=\"8\" WC=\"1\"/></TextLine>"
    "<TextLine ID=\"l2\"><Shape><Polygon POINTS=\"1,11 40,11 40,19\"/></Shape>"
    "<String ID=\"s3\" HPOS=\"1\" VPOS=\"11\" WIDTH=\"8\" HEIGHT=\"8\"/></TextLine></TextBlock>"
    "</ComposedBlock><Illustration ID=\"i1\" HPOS=\"60\" VPOS=\"0\" WIDTH=\"30\" HEIGHT=\"30\"/>"
    "</PrintSpace></Page></Layout></alto>";

// A bbox names the first column and row beyond the box as its far edges, so "1 1 9 9" becomes an
// outline from 1,1 to 8,8. The area b1 holds a paragraph, and it is the paragraph that is read as
// the region. Word w2 has its class in capitals and a tab before its x_wconf value; both must
// still read.
const std::string kHocr =
    "<html><body><div class='ocr_page' title='bbox 0 0 100 100'>"
    "<div class='ocr_carea' id='b1' title='bbox 0 0 50 20'><p class='ocr_par' title='bbox 0 0 50 "
    "20'>"
    "<span class='ocr_line' id='l1' title='bbox 1 1 40 9; x_wconf 70'>"
    "<span class='ocrx_word' id='w1' title='bbox 1 1 9 9; x_wconf 96'>a</span>"
    "<span class='OCRX_WORD' id='w2' title='bbox 11 1 19 9;x_wconf\t 88'>b</span></span>"
    "<span class='ocr_header' id='l2' title='bbox 1 11 40 19'>"
    "<span class='ocrx_word' id='w3' title='bbox 1 11 9 19'>c</span></span></p></div>"
    "<div class='ocr_photo' id='i1' title='bbox 60 0 90 30'/>"
    "<span class='ocr_caption' id='l3' title='bbox 60 31 90 40; x_wconf 55'/>"
    "<span class='ocr_textfloat' id='l4' title='bbox 60 41 90 50'/>"
    "</div></body></html>";

// What `tesseract page.png out tsv` writes (Tesseract 5), shortened: a page, two blocks, a
// line of two words and one of one; "\r\n" line ends and a row without its text read too.
const std::string kTsv =
    "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\t"
    "text\n"
    "1\t1\t0\t0\t0\t0\t0\t0\t100\t100\t-1\t\n"
    "2\t1\t1\t0\t0\t0\t0\t0\t50\t20\t-1\t\n"
    "3\t1\t1\t1\t0\t0\t0\t0\t50\t20\t-1\t\n"
    "4\t1\t1\t1\t1\t0\t1\t1\t39\t8\t-1\t\n"
    "5\t1\t1\t1\t1\t1\t1\t1\t8\t8\t96.063751\tink\r\n"
    "5\t1\t1\t1\t1\t2\t11\t1\t8\t8\t0\tis\n"
    "4\t1\t1\t1\t2\t0\t1\t11\t39\t8\t-1\n"
    "5\t1\t1\t1\t2\t1\t1\t11\t8\t8\t51\tdark\n"
    "2\t1\t2\t0\t0\t0\t60\t0\t30\t30\t-1\t\n"
    "3\t1\t2\t1\t0\t0\t60\t0\t30\t30\t-1\t\n"
    "4\t1\t2\t1\t1\t0\t60\t0\t30\t30\t-1\t\n"
    "5\t1\t2\t1\t1\t1\t60\t0\t30\t30\t95.000000\t \n"
    "2\t1\t3\t0\t0\t0\t0\t40\t90\t3\t-1\t\n"
    "3\t1\t3\t1\t0\t0\t0\t40\t90\t3\t-1\t\n"
    "4\t1\t3\t1\t1\t0\t0\t40\t90\t3\t-1\t\n"
    "5\t1\t3\t1\t1\t1\t0\t40\t90\t3\t95.000000\t \n"
    "\n";

}  // namespace

// The TSV cases show regionsWithText at work. The paragraph of block 2 has only a blank word and
// is 30 by 30; 30 is less than 10 * 30, so it is a picture with label 0. That of block 3 is 90 by
// 3; 90 is at least 10 * 3, so it is a separator and left out. Lines and words without text are
// left out whatever their size. A conf of -1 is no score and gives 1, but a conf of 0 stays 0.
TEST(ReadAtALevel, EachFormatGivesItsRegionsLinesAndWordsWithTheirScores) {
  const struct {
    const char* what;
    const std::string& text;
    RegionLevel level;
    // Expected in file order. In PAGE a conf on the Coords wins over one on the element: line l2
    // has 0.1 on itself and 0.5 on its Coords, and reads as 0.5.
    std::vector<std::string> regions;
  } cases[] = {
      {"PAGE regions: conf on Coords, else on the region",
       kPage,
       RegionLevel::kRegions,
       {"TextRegion r1 0.9 1: 0,0 50,0 50,20 0,20", "ImageRegion i1 0.3 0: 60,0 90,0 90,30"}},
      {"PAGE lines: every TextLine below the Page, nested ones too",
       kPage,
       RegionLevel::kLines,
       {"TextLine l1 0.7 1: 1,1 40,1 40,9 1,9", "TextLine l2 0.5 1: 1,11 40,11 40,19 1,19",
        "TextLine l3 1 1: 0,40 9,40 9,49"}},
      {"PAGE words",
       kPage,
       RegionLevel::kWords,
       {"Word w1 0.25 1: 1,1 9,1 9,9", "Word w2 1 1: 11,1 19,1 19,9", "Word w3 1 1: 1,11 9,11 9,19",
        "Word w4 1 1: 0,40 9,40 9,49"}},
      {"ALTO regions",
       kAlto,
       RegionLevel::kRegions,
       {"TextBlock b1 1 1: 0,0 49,0 49,19 0,19", "Illustration i1 1 0: 60,0 89,0 89,29 60,29"}},
      {"ALTO lines: rectangles as the blocks' (40.5 rounds to 41), polygons; WC",
       kAlto,
       RegionLevel::kLines,
       {"TextLine l1 0.7 1: 1,1 40,1 40,8 1,8", "TextLine l2 1 1: 1,11 40,11 40,19"}},
      {"ALTO words",
       kAlto,
       RegionLevel::kWords,
       {"String s1 0.96 1: 1,1 8,1 8,8 1,8", "String s2 1 1: 11,1 18,1 18,8 11,8",
        "String s3 1 1: 1,11 8,11 8,18 1,18"}},
      {"hOCR regions: the paragraphs",
       kHocr,
       RegionLevel::kRegions,
       {"ocr_par  1 1: 0,0 49,0 49,19 0,19", "ocr_photo i1 1 0: 60,0 89,0 89,29 60,29"}},
      {"hOCR lines: ocr_line, ocr_header, ocr_caption, ocr_textfloat; x_wconf as it stands",
       kHocr,
       RegionLevel::kLines,
       {"ocr_line l1 70 1: 1,1 39,1 39,8 1,8", "ocr_header l2 1 1: 1,11 39,11 39,18 1,18",
        "ocr_caption l3 55 1: 60,31 89,31 89,39 60,39",
        "ocr_textfloat l4 1 1: 60,41 89,41 89,49 60,49"}},
      {"hOCR words, their class in any case",
       kHocr,
       RegionLevel::kWords,
       {"ocrx_word w1 96 1: 1,1 8,1 8,8 1,8", "ocrx_word w2 88 1: 11,1 18,1 18,8 11,8",
        "ocrx_word w3 1 1: 1,11 8,11 8,18 1,18"}},
      {"TSV regions: the paragraphs; one whose words are blank a picture, or left out when thin",
       kTsv,
       RegionLevel::kRegions,
       {"paragraph 1.1.1 1 1: 0,0 49,0 49,19 0,19", "picture 1.2.1 1 0: 60,0 89,0 89,29 60,29"}},
      {"TSV lines: level 4, no confidence (-1) is none",
       kTsv,
       RegionLevel::kLines,
       {"line 1.1.1.1 1 1: 1,1 39,1 39,8 1,8", "line 1.1.1.2 1 1: 1,11 39,11 39,18 1,18"}},
      {"TSV words: level 5 with conf",
       kTsv,
       RegionLevel::kWords,
       {"word 1.1.1.1.1 96.0638 1: 1,1 8,1 8,8 1,8", "word 1.1.1.1.2 0 1: 11,1 18,1 18,8 11,8",
        "word 1.1.1.2.1 51 1: 1,11 8,11 8,18 1,18"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RegionFile file = parseAt(c.text, c.level);
    EXPECT_EQ(describe(file), c.regions);
    // The region level is excepted because things passed over are counted there: kTsv has its
    // separator in unread.
    if (c.level != RegionLevel::kRegions) {
      EXPECT_TRUE(file.unread.empty());
    }
  }
}

TEST(ReadAtALevel, AScoreThatIsNoNumberIsReadAsOneWithOneWarning) {
  EXPECT_EQ(parseScore("1e-3"), 0.001);
  EXPECT_EQ(parseScore("-1"), -1.0);
  // "1e999" has the form of a number but is too large for a double, and "0,5" has a decimal comma.
  // The whole text must be one finite number.
  for (const char* bad : {"", " 0.5", "0.5 ", "+1", "high", "nan", "inf", "1e999", "0,5"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parseScore(bad));
  }
  const struct {
    std::string text;
    RegionLevel level;
    std::string warning;
  } cases[] = {
      {"<PcGts><Page><TextRegion id=\"r\"><Coords points=\"1,1\" conf=\"high\"/></TextRegion>"
       "<TextRegion><Coords points=\"1,1\" conf=\"low\"/></TextRegion></Page></PcGts>",
       RegionLevel::kRegions,
       "f.xml: scores that are not numbers are read as 1 (the first, \"high\", is the \"conf\" of "
       "TextRegion 1 (id \"r\"))"},
      {"<alto><Layout><String ID=\"s\" HPOS=\"1\" VPOS=\"1\" WIDTH=\"1\" HEIGHT=\"1\" WC=\"0,9\"/>"
       "</Layout></alto>",
       RegionLevel::kWords,
       "f.xml: scores that are not numbers are read as 1 (the first, \"0,9\", is the \"WC\" of "
       "String 1 (ID \"s\"))"},
      {"<html><body><span class='ocr_line' title='bbox 1 1 2 2; x_wconf'/></body></html>",
       RegionLevel::kLines,
       "f.xml: scores that are not numbers are read as 1 (the first, \"\", is the \"x_wconf\" of "
       "ocr_line 1)"},
      {kTsv.substr(0, kTsv.find("96.063751")) + "high\tink\n", RegionLevel::kWords,
       "f.xml: scores that are not numbers are read as 1 (the first, \"high\", is the \"conf\" of "
       "line 6)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const RegionFile file = parseAt(c.text, c.level);
    // The whole list is compared, so a second warning of any sort fails too.
    EXPECT_EQ(file.warnings, std::vector<std::string>{c.warning});
    for (const Region& r : file.regions) EXPECT_EQ(r.score, 1.0);
  }
}

TEST(ReadAtALevel, ATsvFileIsRecognisedFromItsHeaderAndItsFaultsNameTheLine) {
  const std::string header = kTsv.substr(0, kTsv.find('\n') + 1);
  // The range case is a block row, which the first pass, for paragraphs, skips. As that pass finds
  // no paragraph, readTesseractTsv reads again for blocks, and there the width 1000 exceeds
  // 2147483647 - 2147483000 = 647. The other row faults show in the first pass, since they are
  // checked before a row's level is compared with the wanted one. The first case has the two
  // column names that isTesseractTsv looks for, so it reaches the check of the full header.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"level\tpage_num\tblock_num\n",
       "f.xml: line 1: not the header of Tesseract's TSV (level, page_num, block_num, par_num, "
       "line_num, word_num, left, top, width, height, conf, text, separated by tabs)"},
      {header + "2\t1\t1\t0\t0\t0\t0\t0\t50\n",
       "f.xml: line 2: 9 fields, not the 12 of Tesseract's TSV (separated by tabs)"},
      {header + "2\t1\t1\t0\t0\t0\t0\t0\t5x\t20\t-1\t\n",
       "f.xml: line 2: \"width\": not a whole number: \"5x\""},
      {header + "2\t1\t1\t0\t0\t0\t-3\t0\t5\t20\t-1\t\n",
       "f.xml: line 2: \"left\": not a whole number: \"-3\""},
      {header + "6\t1\t1\t0\t0\t0\t0\t0\t5\t20\t-1\t\n",
       "f.xml: line 2: \"level\": 6 is none of 1 (page) to 5 (word)"},
      {header + "2\t1\t1\t0\t0\t0\t2147483000\t0\t1000\t20\t-1\t\n",
       "f.xml: line 2: left + width or top + height out of range"},
      {header + "1\t1\t0\t0\t0\t0\t0\t0\t9\t9\t-1\t\n1\t2\t0\t0\t0\t0\t0\t0\t9\t9\t-1\t\n",
       "f.xml: line 3: a second page (page_num 2): give one page a file"},
      // Not TSV at all: the XML reader's own message, which names the formats.
      {"level 2 blocks\n",
       "f.xml: not XML: give PAGE, ALTO, hOCR, Tesseract TSV, COCO JSON or a contour label file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Messages are compared whole, so new wording in the reader must be repeated in the table.
    EXPECT_EQ(messageOf<std::runtime_error>([&] { parseAt(c.text, RegionLevel::kRegions); }),
              c.message);
  }
  EXPECT_EQ(parseAt(kTsv, RegionLevel::kRegions).format, Format::kTesseractTsv);
}

}  // namespace segscore
