/*
 * Checks that texts of each format end as the expected regions, counts of elements left out,
 * warnings, page sizes, image names and error messages. The tests of regions, rules, faults and
 * warnings go through parse, which fixes the file name and the resolution, and compare the regions
 * as the lines that describe makes of them. The tests of the page size and of a missing resolution
 * set their own options, because at parse's 254 dots an inch a wrong conversion of mm10 would not
 * show. The last two tests read a stored page or write files of their own, and so use the FileTest
 * fixture.
 */
#include "regionfiles/region_file.h"

#include "regionfiles/test_support.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace segscore {

namespace {

using Unread = std::vector<std::pair<std::string, int>>;

// The regions of text read on side, as "element label id: x,y x,y ..." lines.
std::vector<std::string> describe(const RegionFile& file) {
  // Only the first part of a contour is printed, so a region needs at least one part, even one
  // without points: it then gives "TextBlock 1 b:" with nothing after the colon. A label file's
  // regions have neither element nor id, which is why their lines begin with a blank, as in " 7 :
  // 1,2".
  std::vector<std::string> lines;
  for (const Region& r : file.regions) {
    std::string line = r.element + " " + std::to_string(r.label) + " " + r.id + ":";
    for (const cv::Point& p : r.contour.parts.front())
      line += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    lines.push_back(line);
  }
  return lines;
}

// An inch is 254 tenths of a millimetre, so at 254 dots an inch one mm10 unit is one pixel and the
// numbers of an mm10 text can be expected unchanged. The name "f.xml" is what every expected
// warning and error message begins with.
RegionFile parse(const std::string& text, RegionSide side, const ClassRules& rules) {
  ReadOptions options;
  options.side = side;
  options.rules = rules;
  options.dotsPerInch = [] { return 254.0; };
  return parseRegionFile(text, "f.xml", options);
}

// The ALTO texts that bind the default namespace bind this one. Others have no namespace at all or
// bind a prefix to version 4's, so the root is met in all three forms.
const char* const kAlto3 = "http://www.loc.gov/standards/alto/ns-v3#";

}  // namespace

// A box covers the pixels up to but not including its far edge: HPOS 10 and WIDTH 5 give columns
// 10 to 14, and so does hOCR's "bbox 10 20 15 23", whose rows end at 22. A box of one pixel
// therefore has four equal corners, as "1,1 1,1 1,1 1,1". A polygon is taken where the element
// states one, even with a bbox beside it. In hOCR the paragraphs are the text by default; areas or
// lines are read in the texts that have no paragraphs.
TEST(ParseRegionFile, RecognisesEachFormatFromItsRoot) {
  const struct {
    // Names the case in the trace, since a failure inside the loop would otherwise not say which
    // text it came from.
    const char* what;
    std::string text;
    RegionSide side;
    std::string format;
    std::vector<std::string> regions;
    // The names of elements left out, each with its count. By default an ocr_carea around a
    // paragraph that is read is not counted here, while a separator is.
    Unread unread;
  } cases[] = {
      {"a label file as the result",
       "<Contours><c><x0>1</x0><y0>2</y0><label>7</label></c></Contours>",
       RegionSide::kResult,
       "contour label file",
       {" 7 : 1,2"},
       {}},
      {"any other root as the ground truth is PAGE",
       "<Whatever><Page><TextRegion><Coords points=\"1,2\"/></TextRegion></Page></Whatever>",
       RegionSide::kGroundTruth,
       "PAGE",
       {"TextRegion 1 : 1,2"},
       {}},
      {"PAGE as the result, prefixed",
       "<pc:PcGts xmlns:pc=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/2013-07-15\">"
       "<pc:Page><pc:ImageRegion id=\"i\"><pc:Coords points=\"1,2\"/></pc:ImageRegion>"
       "<pc:SeparatorRegion/></pc:Page></pc:PcGts>",
       RegionSide::kResult,
       "PAGE",
       {"ImageRegion 0 i: 1,2"},
       {{"SeparatorRegion", 1}}},
      {"ALTO rectangles and polygons, inside ComposedBlock too",
       std::string("<alto xmlns=\"") + kAlto3 +
           "\"><Description><MeasurementUnit>pixel</MeasurementUnit></Description><Layout>"
           "<Page><PrintSpace><ComposedBlock><TextBlock ID=\"b\" HPOS=\"10\" VPOS=\"20\" "
           "WIDTH=\"5\" HEIGHT=\"3\"><TextLine HPOS=\"0\"/></TextBlock></ComposedBlock>"
           "<Illustration ID=\"p\" HPOS=\"1\" VPOS=\"1\" WIDTH=\"1\" HEIGHT=\"1\"><Shape>"
           "<Polygon POINTS=\"1 2 3 4 5 6\"/></Shape></Illustration>"
           "<GraphicalElement HPOS=\"0.5\" VPOS=\"1.4\" WIDTH=\"2.1\" HEIGHT=\"1\"/>"
           "</PrintSpace></Page></Layout></alto>",
       RegionSide::kResult,
       "ALTO",
       {"TextBlock 1 b: 10,20 14,20 14,22 10,22", "Illustration 0 p: 1,2 3,4 5,6"},
       {{"GraphicalElement", 1}}},
      {"ALTO without namespace, prefixed, and in mm10 at 254 dpi",
       "<a:alto xmlns:a=\"http://www.loc.gov/standards/alto/ns-v4#\"><a:Description>"
       "<a:MeasurementUnit>mm10</a:MeasurementUnit></a:Description><a:Layout><a:Page>"
       "<a:PrintSpace><a:TextBlock HPOS=\"10\" VPOS=\"20\" WIDTH=\"5\" HEIGHT=\"3\"/>"
       "</a:PrintSpace></a:Page></a:Layout></a:alto>",
       RegionSide::kGroundTruth,
       "ALTO",
       {"TextBlock 1 : 10,20 14,20 14,22 10,22"},
       {}},
      {"hOCR: paragraphs, photos (inside an area too), areas and separators left out",
       "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><div class='ocr_page' "
       "title='bbox 0 0 100 100'><div class='ocr_separator' title='bbox 1 1 2 2'/>"
       "<div class='ocr_carea' id='a' title=\"bbox 10 20 15 23\"><p class='ocr_par' "
       "title='bbox 10 20 15 23'><span class='ocr_header' title='bbox 1 1 1 1'/></p>"
       "<span class='ocr_image' title='bbox 1 1 2 2'/></div>"
       "<div class='ocr_photo' id='p' title='poly 1 2 3 4 5 6; bbox 1 2 5 6'/></div>"
       "</body></html>",
       RegionSide::kResult,
       "hOCR",
       {"ocr_par 1 : 10,20 14,20 14,22 10,22", "ocr_image 0 : 1,1 1,1 1,1 1,1",
        "ocr_photo 0 p: 1,2 3,4 5,6"},
       {{"ocr_separator", 1}}},
      {"hOCR without ocr_carea: the paragraphs are the text",
       "<html><body><div class='ocr_page'><p class='ocr_par' title='bbox 1 1 3 3'><span "
       "class='ocr_line' title='bbox 1 1 2 2'/></p></div></body></html>",
       RegionSide::kResult,
       "hOCR",
       {"ocr_par 1 : 1,1 2,1 2,2 1,2"},
       {}},
      {"hOCR classes in any case, properties after tabs and several blanks",
       "<html><body><div class='OCR_CArea' id='a' title='x_wconf 9;\tbbox\t1  2 3\t\t4 '/>"
       "<div class=' ocrx_block Ocr_Photo' title='poly 1 2\n 3 4  5 6 ;bbox 0 0 1 1'/>"
       "<div class='OCR_SEPARATOR'/></body></html>",
       RegionSide::kResult,
       "hOCR",
       {"ocr_carea 1 a: 1,2 2,2 2,3 1,3", "ocr_photo 0 : 1,2 3,4 5,6"},
       {{"ocr_separator", 1}}},
      {"hOCR with lines only",
       "<html><body><span class='ocr_line' title='bbox 1 1 3 3'/></body></html>",
       RegionSide::kGroundTruth,
       "hOCR",
       {"ocr_line 1 : 1,1 2,1 2,2 1,2"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RegionFile file = parse(c.text, c.side, defaultClassRules());
    EXPECT_EQ(formatName(file.format), std::string(c.format));
    EXPECT_EQ(describe(file), c.regions);
    EXPECT_EQ(file.unread, c.unread);
  }
}

// A rule for a subtype goes before the rule for its kind: with "TextRegion:header=non-text" the
// header region gets label 0 although page-all makes a TextRegion text. The subtype comes from the
// "type" attribute or from the structure entry of "custom". A kind that a rule sets to out is
// counted as unread under the name used in the rule, so "ocr_carea=out" shows up in the counts
// here, unlike the area left out by default.
TEST(ParseRegionFile, AppliesTheClassRulesToEveryFormat) {
  // The regions have the points 1,1 to 5,5 in document order, so each expected line tells which
  // region it came from. The one at 4,4 lies inside the GraphicRegion: without "nested" it is
  // counted as "TextRegion inside GraphicRegion", with it it follows its parent as a region of its
  // own.
  const std::string page =
      "<PcGts><Page><TextRegion type=\"page-number\"><Coords points=\"1,1\"/></TextRegion>"
      "<TextRegion custom=\"readingOrder {index:1;} structure {type:header;}\"><Coords "
      "points=\"2,2\"/></TextRegion><GraphicRegion><Coords points=\"3,3\"/>"
      "<TextRegion><Coords points=\"4,4\"/></TextRegion></GraphicRegion>"
      "<TableRegion><Coords points=\"5,5\"/></TableRegion></Page></PcGts>";
  // The paragraph lies inside the area, so this text also shows that an area set to out does not
  // take its paragraph with it.
  const std::string hocr =
      "<html><body><div class='ocr_carea' title='bbox 0 0 2 2'><p class='ocr_par' "
      "title='bbox 0 0 1 1'/></div><div class='ocr_separator' title='bbox 5 5 6 6'/>"
      "</body></html>";
  const struct {
    const char* what;
    std::string rules;
    std::string text;
    std::vector<std::string> regions;
    Unread unread;
  } cases[] = {
      {"the preset",
       "page-all",
       page,
       {"TextRegion 1 : 1,1", "TextRegion 1 : 2,2", "GraphicRegion 0 : 3,3", "TableRegion 0 : 5,5"},
       {{"TextRegion inside GraphicRegion", 1}}},
      {"subtypes from type and custom, nested regions read",
       "page-all, TextRegion:page-number=out, TextRegion:header=non-text, nested",
       page,
       {"TextRegion 0 : 2,2", "GraphicRegion 0 : 3,3", "TextRegion 1 : 4,4", "TableRegion 0 : 5,5"},
       {{"TextRegion:page-number", 1}}},
      {"hOCR paragraphs instead of areas, separators as non-text",
       "ocr_carea=out, ocr_par=text, ocr_separator=non-text",
       hocr,
       {"ocr_par 1 : 0,0 0,0 0,0 0,0", "ocr_separator 0 : 5,5 5,5 5,5 5,5"},
       {{"ocr_carea", 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The PAGE text is read on the result's side too: its root PcGts decides there, not the side.
    const RegionFile file = parse(c.text, RegionSide::kResult, parseClassRules(c.rules));
    EXPECT_EQ(describe(file), c.regions);
    EXPECT_EQ(file.unread, c.unread);
  }
}

// A message gives the file, then the element by its kind and its number from 1, then its id if it
// has one, then the attribute and the value at fault. Places inside a value are counted from 1 as
// well: in "1 2 a 4" the letter is character 5. For text that is not well-formed the row and
// column are those of the tag that does not fit, here the closing p at column 21, after 20
// characters.
TEST(ParseRegionFile, NamesTheFileAndPlaceOfEveryFault) {
  // Leaves four elements open, so a case adds its blocks and then altoEnd. The last case spells
  // the opening out itself and stops inside a start tag, to reach the error for a file that ends
  // too soon.
  const std::string alto = std::string("<alto xmlns=\"") + kAlto3 + "\"><Layout><Page><PrintSpace>";
  const std::string altoEnd = "</PrintSpace></Page></Layout></alto>";
  const struct {
    std::string text;
    // The exception's type is checked together with its message: a missing or incomplete part is
    // kRuntime, a number that cannot be read or is negative is kInvalid, and one past the largest
    // coordinate is kRange. For the last, 2147483000 + 1000 is 2147484000, above 2147483647,
    // though each of the two numbers would fit alone.
    ErrorKind kind;
    std::string message;
  } cases[] = {
      {alto + "<TextBlock ID=\"b1\" HPOS=\"1\" VPOS=\"2\" WIDTH=\"3\"/>" + altoEnd, kRuntime,
       "f.xml: TextBlock 1 (ID \"b1\"): no \"HEIGHT\" (and no Shape)"},
      {alto + "<TextBlock HPOS=\"1\" VPOS=\"2x\" WIDTH=\"3\" HEIGHT=\"4\"/>" + altoEnd, kInvalid,
       "f.xml: TextBlock 1: \"VPOS\": not a number: \"2x\""},
      {alto + "<TextBlock><Shape><Polygon POINTS=\"1,2 3\"/></Shape></TextBlock>" + altoEnd,
       kRuntime, "f.xml: TextBlock 1: \"POINTS\": odd number of values (3) in \"1,2 3\""},
      {alto + "<TextBlock HPOS=\"-3\" VPOS=\"2\" WIDTH=\"3\" HEIGHT=\"4\"/>" + altoEnd, kInvalid,
       "f.xml: TextBlock 1: \"HPOS\": negative: \"-3\""},
      {alto + "<TextBlock ID=\"b\"><Shape><Circle/></Shape></TextBlock>" + altoEnd, kRuntime,
       "f.xml: TextBlock 1 (ID \"b\"): its Shape has no Polygon with \"POINTS\", and it has no "
       "\"HPOS\""},
      // HPOS + WIDTH past the coordinates would wrap a block far off the page into a band
      // across it.
      {alto + "<TextBlock HPOS=\"2147483000\" VPOS=\"2\" WIDTH=\"1000\" HEIGHT=\"4\"/>" + altoEnd,
       kRange, "f.xml: TextBlock 1: \"HPOS\" + \"WIDTH\": out of range (above 2147483647)"},
      {alto + "<TextBlock HPOS=\"1\" VPOS=\"2147483647\" WIDTH=\"1\" HEIGHT=\"0.5\"/>" + altoEnd,
       kRange, "f.xml: TextBlock 1: \"VPOS\" + \"HEIGHT\": out of range (above 2147483647)"},
      {alto + "<TextBlock HPOS=\"2147483647.5\" VPOS=\"2\" WIDTH=\"0\" HEIGHT=\"4\"/>" + altoEnd,
       kRange, "f.xml: TextBlock 1: \"HPOS\": out of range (above 2147483647)"},
      {std::string("<alto><Description><MeasurementUnit>inch</MeasurementUnit></Description>"
                   "</alto>"),
       kRuntime, "f.xml: MeasurementUnit \"inch\" is none of pixel, mm10 and inch1200"},
      {"<html><body><div class='ocr_carea' id='b' title='x_wconf 9'/></body></html>", kRuntime,
       "f.xml: ocr_carea 1 (id \"b\"): no \"bbox\" in \"title\""},
      {"<html><body><div class='ocr_carea' title='bbox 1 2 3'/></body></html>", kRuntime,
       "f.xml: ocr_carea 1: \"bbox\": not 4 numbers in \"1 2 3\""},
      {"<html><body><div class='ocr_photo' title='bbox 1 2 a 4'/></body></html>", kInvalid,
       "f.xml: ocr_photo 1: \"bbox\": empty number at character 5 of \"1 2 a 4\""},
      {"<html><body><div class='ocr_photo' title='bbox -5 10 20 30'/></body></html>", kInvalid,
       "f.xml: ocr_photo 1: \"bbox\": negative number at character 1 of \"-5 10 20 30\""},
      {"<html><body><p>a<br></p></body></html>", kRuntime,
       "f.xml: row 1, column 21: an end tag that does not match the open element (an hOCR file is "
       "read as XHTML, which "
       "must be well-formed XML)"},
      {std::string("<alto xmlns=\"") + kAlto3 + "\"><Layout><Page><PrintSpace><TextBlock", kRuntime,
       "f.xml: at the end of the file (it ends too soon): a malformed start tag"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(
        messageOfKind(c.kind, [&] { parse(c.text, RegionSide::kResult, defaultClassRules()); }),
        c.message);
  }
}

// A box of no width or height, or a reversed one, paints nothing: it is a region without
// points (an IoU of 0 with every region), and the file warns of it once, naming the first;
// the boxes beside it keep their pixels. A BOM before a JSON or TSV text is passed over.
TEST(ParseRegionFile, ABoxOfNoPixelsIsARegionWithoutPoints) {
  const std::string alto = std::string("<alto xmlns=\"") + kAlto3 + "\"><Layout><Page><PrintSpace>";
  const std::string altoEnd = "</PrintSpace></Page></Layout></alto>";
  const std::string tsv =
      "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\t"
      "text\n";
  // Leaves the annotations array open; each case appends its annotations and closes the array and
  // the object. The one category, "Text", gives the regions their element name, and the default
  // rules give it label 1.
  const std::string coco =
      R"({"images": [{"id": 1}], "categories": [{"id": 1, "name": "Text"}], "annotations": [)";
  // The wording for exactly one such box. With two or more the message gives their number and
  // names the first, so the case with two reversed boxes, one in x (9 to 5) and one in y (9 to 4),
  // writes its warning out in full.
  const std::string one =
      ": a box of no width or height (or reversed) is a region of no pixels, "
      "with an IoU of 0 with every region: ";
  const struct {
    std::string text;
    std::vector<std::string> regions;
    std::string warning;
  } cases[] = {
      {alto + "<TextBlock ID=\"b\" HPOS=\"5\" VPOS=\"5\" WIDTH=\"0\" HEIGHT=\"4\"/>" + altoEnd,
       {"TextBlock 1 b:"},
       "f.xml" + one + "TextBlock 1 (ID \"b\")"},
      {"<html><body><div class='ocr_carea' id='z' title='bbox 5 5 5 9'/>"
       "<div class='ocr_carea' title='bbox 1 2 3 4'/></body></html>",
       {"ocr_carea 1 z:", "ocr_carea 1 : 1,2 2,2 2,3 1,3"},
       "f.xml" + one + "ocr_carea 1 (id \"z\")"},
      {"<html><body><div class='ocr_carea' id='r' title='bbox 9 5 5 9'/>"
       "<div class='ocr_carea' title='bbox 1 9 3 4'/></body></html>",
       {"ocr_carea 1 r:", "ocr_carea 1 :"},
       "f.xml: 2 boxes of no width or height (or reversed) are regions of no pixels, with an IoU "
       "of 0 with every region: the first is ocr_carea 1 (id \"r\")"},
      {"\xEF\xBB\xBF" + tsv +
           "2\t1\t1\t0\t0\t0\t10\t20\t0\t5\t-1\t\n2\t1\t2\t0\t0\t0\t1\t2\t2\t2\t-1\t\n",
       {"block 1 1.1:", "block 1 1.2: 1,2 2,2 2,3 1,3"},
       "f.xml" + one + "block 1.1 (line 2)"},
      {"\xEF\xBB\xBF" + coco + R"({"image_id": 1, "category_id": 1, "bbox": [50, 50, 0, 0]},
          {"image_id": 1, "category_id": 1, "bbox": [1, 2, 2, 2]}]})",
       {"Text 1 :", "Text 1 : 1,2 2,2 2,3 1,3"},
       "f.xml" + one + "annotations[0].bbox"},
      // 0.2 pixels wide: the far edge rounds onto the near one.
      {coco + R"({"image_id": 1, "category_id": 1, "bbox": [50.2, 50, 0.2, 10]}]})",
       {"Text 1 :"},
       "f.xml" + one + "annotations[0].bbox"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const RegionFile file = parse(c.text, RegionSide::kResult, defaultClassRules());
    EXPECT_EQ(describe(file), c.regions);
    // Compared with a list of one, so a second warning for the same file would fail the case, just
    // as a missing one would.
    EXPECT_EQ(file.warnings, std::vector<std::string>{c.warning});
  }
}

// Three numbers here have something after them: "4px", "5" with a 6 on the next line, and "0
// (non-text)". They read as 4, 5 and 0, which gives the points 3,4 and 5,7 and label 0. The single
// warning names the first of them by its region and its element within that region, both counted
// from 1.
TEST(ParseRegionFile, WarnsOnceOfLabelNumbersWithTextAfterThem) {
  const RegionFile file = parse(
      "<Contours><c><x0>1</x0><y0> 2 </y0><label>1</label></c>"
      "<c><x0>3</x0><y0>4px</y0><x1>5\n6</x1><y1>7</y1><label>0 (non-text)</label></c></Contours>",
      RegionSide::kResult, defaultClassRules());
  EXPECT_EQ(describe(file), (std::vector<std::string>{" 1 : 1,2", " 0 : 3,4 5,7"}));
  EXPECT_EQ(file.warnings,
            std::vector<std::string>{
                "f.xml: numbers with characters after them are read up to those characters (the "
                "first, \"4px\" in region 2: element 2 (y0), reads as 4)"});
  // White space around a number, line breaks included, is no text after it. Files indented by a
  // tool must not raise the warning.
  EXPECT_TRUE(parse("<Contours><c><x0> 1 </x0><y0>\n2\n</y0><label>1</label></c></Contours>",
                    RegionSide::kResult, defaultClassRules())
                  .warnings.empty());
}

// The page size an ALTO or hOCR file states, in pixels: none where it states none or a size
// that is not one.
TEST(ParseRegionFile, TheStatedPageSizeOfAltoAndHocr) {
  // An empty unit leaves the Description out, and the size is then taken as pixels.
  const auto alto = [](const std::string& unit, const std::string& page) {
    return "<alto>" +
           (unit.empty()
                ? std::string()
                : "<Description><MeasurementUnit>" + unit + "</MeasurementUnit></Description>") +
           "<Layout>" + page + "</Layout></alto>";
  };
  // The title stands in double quotes here, so a case that names an image has to write the quotes
  // around the name as entities.
  const auto hocr = [](const std::string& title) {
    return "<html><body><div class=\"ocr_page\" title=\"" + title + "\"/></body></html>";
  };
  const struct {
    std::string text;
    // Sizes are rounded to the nearest pixel, 100.6 to 101 and 50.4 to 50, and a bbox counts by
    // its extent, so "10 20 110 220" is 100 by 200. A page size that is missing, zero or not a
    // number gives no size and no error, whereas the same fault in a block's box makes the whole
    // file fail.
    std::optional<cv::Size> size;
  } cases[] = {
      {alto("", "<Page WIDTH=\"1457\" HEIGHT=\"2083\"/>"), cv::Size(1457, 2083)},
      {alto("", "<Page WIDTH=\"100.6\" HEIGHT=\"50.4\"/>"), cv::Size(101, 50)},
      // 254 tenths of a millimetre are an inch: 300 pixels at 300 dots an inch.
      {alto("mm10", "<Page WIDTH=\"254\" HEIGHT=\"508\"/>"), cv::Size(300, 600)},
      {alto("inch1200", "<Page WIDTH=\"1200\" HEIGHT=\"600\"/>"), cv::Size(300, 150)},
      {alto("", "<Page HEIGHT=\"2083\"/>"), std::nullopt},
      {alto("", "<Page WIDTH=\"0\" HEIGHT=\"2083\"/>"), std::nullopt},
      {alto("", "<Page WIDTH=\"wide\" HEIGHT=\"2083\"/>"), std::nullopt},
      {alto("", ""), std::nullopt},
      {hocr("image &quot;p.png&quot;; bbox 0 0 1457 2083; ppageno 0"), cv::Size(1457, 2083)},
      {hocr("bbox 10 20 110 220"), cv::Size(100, 200)},
      {hocr("bbox 0 0 1457"), std::nullopt},
      {hocr("bbox 5 5 5 9"), std::nullopt},
      {hocr("ppageno 0"), std::nullopt},
  };
  ReadOptions options;
  options.side = RegionSide::kResult;
  // Differs from parse's 254 so that the conversion shows: 508 tenths of a millimetre are two
  // inches and so 600 pixels, and 600 units of inch1200 are half an inch and so 150.
  options.dotsPerInch = [] { return 300.0; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const RegionFile file = parseRegionFile(c.text, "f.xml", options);
    EXPECT_EQ(file.statedPageSize, c.size);
    // Callers may ask either the field or statedSize; the two have to agree, also where there is
    // no size.
    EXPECT_EQ(statedSize(file), c.size);
  }
}

TEST(ParseRegionFile, AnAltoUnitWithoutResolutionIsRefused) {
  ReadOptions options;
  // Throws as a caller's function does when the page records no resolution. The reader has to put
  // the file and the unit before this message and not replace it, so that the user learns both
  // what was needed and why it was not found.
  options.dotsPerInch = []() -> double {
    throw std::runtime_error("page.png: records no resolution");
  };
  EXPECT_EQ(messageOf<std::runtime_error>([&] {
              parseRegionFile(
                  "<alto><Description><MeasurementUnit>inch1200</MeasurementUnit>"
                  "</Description></alto>",
                  "f.xml", options);
            }),
            "f.xml: MeasurementUnit inch1200 needs the page's resolution: page.png: records no "
            "resolution");
  // A pixel file never asks.
  EXPECT_TRUE(parseRegionFile("<alto><Layout/></alto>", "f.xml", options).regions.empty());
}

// Compares two readings of one file that differ only in how the namespace is written, so a
// difference in the regions can come only from the handling of prefixes.
TEST_F(FileTest, ARealPrefixedPageReadsAsTheSamePageUnprefixed) {
  const std::string real = std::string(SEGSCORE_TESTDATA) + "/PAGE_0020_PAGE.xml";
  std::string text = readFile(real);
  // The same file with every "pc:" taken out and the namespace made the default one.
  std::string plain;
  // Drops "pc:" only right after an opening bracket or a slash, where a tag's name begins;
  // elsewhere, as in running text, it is copied. Adding 2 here and 1 in the loop's own step passes
  // over the three characters.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, "pc:") == 0 && i > 0 && (text[i - 1] == '<' || text[i - 1] == '/')) {
      i += 2;
      continue;
    }
    plain += text[i];
  }
  // The declaration is still there after the loop, because it has "pc=" and not "pc:".
  const std::size_t declaration = plain.find("xmlns:pc=");
  // Has to stop the test: with npos the position below would wrap round to 4 and the erase would
  // damage the start of the text.
  ASSERT_NE(declaration, std::string::npos);
  // Five characters on, past "xmlns", the three characters ":pc" go, which leaves "xmlns=" and
  // makes the namespace the default one.
  plain.erase(declaration + 5, 3);
  const ReadOptions options;
  const RegionFile prefixed = parseRegionFile(text, "PAGE_0020_PAGE.xml", options);
  const RegionFile unprefixed = parseRegionFile(plain, "PAGE_0020_PAGE.xml", options);
  EXPECT_EQ(prefixed.format, Format::kPage);
  // Fixes the number of regions first, since two readings that both found nothing would also be
  // equal. The count of separators below does the same for the elements left out.
  ASSERT_EQ(prefixed.regions.size(), 4u);
  EXPECT_EQ(describe(prefixed), describe(unprefixed));
  EXPECT_EQ(prefixed.unread, (Unread{{"SeparatorRegion", 2}}));
  EXPECT_EQ(prefixed.unread, unprefixed.unread);
}

// The name comes back exactly as recorded: folders stay in it, and so do a semicolon or two blanks
// inside the quotes, although a semicolon otherwise ends a property of an hOCR title. The property
// may stand anywhere in the title, and the class is matched in any case.
TEST_F(FileTest, TheImageAFileNamesIsReadInEveryFormat) {
  const struct {
    std::string text, name;
  } cases[] = {
      {"<pc:PcGts xmlns:pc=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15\">"
       "<pc:Metadata/><pc:Page imageFilename=\"OCR-D-IMG/INPUT_0020.tif\"/></pc:PcGts>",
       "OCR-D-IMG/INPUT_0020.tif"},
      {"<alto><Description><sourceImageInformation><fileName>page.png</fileName>"
       "</sourceImageInformation></Description></alto>",
       "page.png"},
      {"<html><body><div class='ocr_page' title='image \"scans/p 1.png\"; bbox 0 0 8 8'/>"
       "</body></html>",
       "scans/p 1.png"},
      {"<html><body><div class='OCR_Page' title='bbox 0 0 8 8;\timage \"p.png\"'/></body></html>",
       "p.png"},
      // The name after any white space, as every title property is read; as it stands
      // inside its quotes.
      {"<html><body><div class='ocr_page' title='image  \"page.png\"'/></body></html>", "page.png"},
      {"<html><body><div class='ocr_page' title='bbox 0 0 8 8; image\t\"a;b  c.png\"'/>"
       "</body></html>",
       "a;b  c.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written to disk first, because this function takes a path and not a text.
    EXPECT_EQ(readRecordedImageName(writeFile("f.xml", c.text)), c.name);
  }
  // A file that can be read but has no name must throw and not return an empty string, which a
  // caller could take for a name. The message says where the name was looked for in this format.
  const std::string none = writeFile("none.xml", "<PcGts><Page/></PcGts>");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { readRecordedImageName(none); }),
            none + ": names no image (no imageFilename on its Page)");
  // A property that only ends in "image", or a name without quotes, names none.
  for (const char* title : {"x_image \"p.png\"", "image p.png", "image \"p.png", "bbox 0 0 8 8"}) {
    SCOPED_TRACE(title);
    const std::string file =
        writeFile("h.xml", std::string("<html><body><div class='ocr_page' title='") + title +
                               "'/></body></html>");
    EXPECT_EQ(messageOf<std::runtime_error>([&] { readRecordedImageName(file); }),
              file + ": names no image (no 'image \"...\"' in its ocr_page)");
  }
}

}  // namespace segscore
