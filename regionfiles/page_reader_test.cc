/*
 * Runs parsePageFile and the two ground truth readers over small page texts and compares what
 * comes back whole: outlines, labels, the unread counts, warnings and the full wording of faults.
 * Most tests walk a table of cases, with pageFile and textRegion building the plain XML and
 * prefixedPage rewriting such content under a namespace. The parsePointValues tests check the
 * splitting of coordinates by itself, which the faults of whole files then quote with their
 * region. The calls pass neither class rules nor a level, so the defaults hold throughout. Just
 * the PageReaderTest fixture touches the disk; the other tests keep their text in memory.
 */
#include "regionfiles/page_reader.h"

#include "regionfiles/test_support.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace segscore {

namespace {

// A page file with the given content inside its one "Page".
std::string pageFile(const std::string& pageContent) {
  // The Metadata element puts a child of the root that is no Page in front of the Page, so these
  // texts also show that such a child is passed over.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<PcGts><Metadata><Creator>x</Creator></Metadata>\n"
         "<Page imageFilename=\"p.png\">" +
         pageContent + "</Page></PcGts>\n";
}

// The arguments are pasted in unescaped, so they must hold no quote, ampersand or angle bracket.
// An empty points still writes the attribute, which is a different fault from a Coords that lacks
// it.
std::string textRegion(const std::string& id, const std::string& points) {
  return "<TextRegion id=\"" + id + "\"><Coords points=\"" + points + "\"/></TextRegion>";
}

}  // namespace

// Pins which elements count as regions and where their points come from. Order matters in the
// expected lists, since regions are returned in document order across all Page children of the
// root.
TEST(ParseGroundTruthRegions, ReadsTextAndImageRegionsOfEveryPage) {
  // The contours and labels of a case are parallel: entry i of both describes the i-th region
  // read, with 1 for a TextRegion and 0 for an ImageRegion.
  const struct {
    const char* what;
    std::string text;
    std::vector<Contour> contours;
    LabelList labels;
  } cases[] = {
      {"one text region",
       pageFile(textRegion("r1", "0,0 100,0 100,50 0,50")),
       {{{0, 0}, {100, 0}, {100, 50}, {0, 50}}},
       {1}},
      {"kinds in order, others skipped",
       pageFile(textRegion("r1", "1,2") +
                "<TableRegion><Coords points=\"9,9\"/></TableRegion>"
                "<ImageRegion><Coords points=\"3,4 5,6\"/></ImageRegion>" +
                textRegion("r4", "7,8")),
       {{{1, 2}}, {{3, 4}, {5, 6}}, {{7, 8}}},
       {1, 0, 1}},
      {"a second page after the first, other root children skipped",
       "<PcGts><Page>" + textRegion("a", "1,1") + "</Page><Meta><Page>" + textRegion("x", "5,5") +
           "</Page></Meta><Page><ImageRegion><Coords points=\"2,2\"/></ImageRegion></Page>"
           "</PcGts>",
       {{{1, 1}}, {{2, 2}}},
       {1, 0}},
      {"without Coords, the first child of any name carries the points",
       pageFile("<TextRegion><Outline points=\"4,5\"/><Other points=\"9,9\"/></TextRegion>"),
       {{{4, 5}}},
       {1}},
      {"regions nested deeper and names of another case are not read",
       pageFile("<Group>" + textRegion("g", "1,1") +
                "</Group><textregion><Coords points=\"1,1\"/></textregion>"
                "<TextRegion2><Coords points=\"1,1\"/></TextRegion2>"),
       {},
       {}},
      {"no page", "<PcGts><Metadata/></PcGts>", {}, {}},
      {"a region as a child of the root, and one in an element after the root, are not read",
       "<PcGts>" + textRegion("c", "1,1") + "<Page>" + textRegion("p", "2,2") +
           "</Page></PcGts><PcGts><Page>" + textRegion("q", "3,3") + "</Page></PcGts>",
       {{{2, 2}}},
       {1}},
      {"a decimal point between digits belongs to the number, which is rounded",
       pageFile(textRegion("r", "10.5,20.49 3.2.1")),
       {{{11, 20}, {3, 1}}},
       {1}},
      {"the outline is the first Coords, whatever comes before it",
       pageFile("<TextRegion><AlternativeImage filename=\"a.png\"/><Coords points=\"4,5\"/>"
                "<Coords points=\"9,9\"/></TextRegion>"),
       {{{4, 5}}},
       {1}},
      {"the 2010 form: Point children in order",
       pageFile("<ImageRegion><Coords><Point x=\"1\" y=\"2\"/><Point x=\"3.5\" y=\"4\"/>"
                "</Coords></ImageRegion>"),
       {{{1, 2}, {4, 4}}},
       {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Region> regions = parsePageFile(c.text, "gt.xml").regions;
    ContourList contours;
    LabelList labels;
    // Both lists are filled from the same regions in one loop, so a region wrongly read or dropped
    // shows up in the two comparisons together.
    for (const Region& region : regions) {
      contours.push_back(region.contour);
      labels.push_back(region.label);
    }
    EXPECT_EQ(contours, c.contours);
    EXPECT_EQ(labels, c.labels);
  }
  // Nor are those counted as passed over.
  const std::string outside = "<PcGts>" + textRegion("c", "1,1") + "<Page/></PcGts><PcGts><Page>" +
                              textRegion("q", "3,3") + "</Page></PcGts>";
  // A region directly under the root lies at depth 2, and visitRegions skips depths below 3 before
  // it counts anything. It therefore leaves no trace in unread, unlike a region inside some other
  // child of the root.
  EXPECT_TRUE(parsePageFile(outside, "gt.xml").unread.empty());
}

// A fault in the structure is a runtime_error, while a number that does not convert is an
// invalid_argument or out_of_range. The position in a message counts the regions read so far plus
// one, whatever their kind: r7 is TextRegion 3 because a text and an image region were read before
// it. Characters count from 1, so the 12 characters of "10,20 30,40 " put the missing number after
// the last space at 13.
TEST(ParseGroundTruthRegions, NamesTheFileAndRegionOfEveryFault) {
  const struct {
    std::string text;
    ErrorKind kind;
    std::string message;
  } cases[] = {
      {"", kRuntime,
       "gt/page.xml: an empty file, not XML: give PAGE, ALTO, hOCR, Tesseract TSV, COCO JSON or "
       "a contour label file"},
      {"<PcGts><Page></PcGts>", kRuntime,
       "gt/page.xml: row 1, column 14: an end tag that does not match the open element"},
      {"<!-- only a comment -->", kRuntime, "gt/page.xml: no root element"},
      {pageFile(textRegion("r1", "1,2") + "<ImageRegion id=\"i2\"/>"), kRuntime,
       "gt/page.xml: ImageRegion 2 (id \"i2\"): no child element to carry \"points\""},
      {pageFile("<TextRegion><Coords pts=\"1,2\"/></TextRegion>"), kRuntime,
       "gt/page.xml: TextRegion 1: its first child element Coords has no \"points\""},
      {pageFile(textRegion("r1", "1,2 3")), kRuntime,
       "gt/page.xml: TextRegion 1 (id \"r1\"): \"points\": odd number of values (3) in "
       "\"1,2 3\""},
      {pageFile(textRegion("r1", "1,2") + "<ImageRegion><Coords points=\"1,1\"/></ImageRegion>" +
                textRegion("r7", "10,20 30,40 ")),
       kInvalid,
       "gt/page.xml: TextRegion 3 (id \"r7\"): \"points\": empty number at character 13 of "
       "\"10,20 30,40 \""},
      {pageFile(textRegion("r1", "")), kInvalid,
       "gt/page.xml: TextRegion 1 (id \"r1\"): \"points\": empty number at character 1 of \"\""},
      {pageFile(textRegion("r1", "5,-3")), kInvalid,
       "gt/page.xml: TextRegion 1 (id \"r1\"): \"points\": negative number at character 3 of "
       "\"5,-3\""},
      {pageFile(textRegion("r1", "1,2 2147483648,0")), kRange,
       "gt/page.xml: TextRegion 1 (id \"r1\"): \"points\": number out of range at character 5 "
       "of \"1,2 2147483648,0\""},
      {pageFile(textRegion("r1", "1,2 2147483647.5,0")), kRange,
       "gt/page.xml: TextRegion 1 (id \"r1\"): \"points\": number out of range at character 5 "
       "of \"1,2 2147483647.5,0\""},
      {pageFile("<TextRegion id=\"r1\"><AlternativeImage/><Coords/></TextRegion>"), kRuntime,
       "gt/page.xml: TextRegion 1 (id \"r1\"): its Coords has no \"points\""},
      {pageFile("<TextRegion id=\"r1\"><Coords><Point x=\"1\" y=\"2\"/><Point x=\"3\"/>"
                "</Coords></TextRegion>"),
       kRuntime, "gt/page.xml: TextRegion 1 (id \"r1\"): Point 2: no \"y\""},
      {pageFile("<TextRegion id=\"r1\"><Coords><Point x=\"1a\" y=\"2\"/></Coords></TextRegion>"),
       kInvalid,
       "gt/page.xml: TextRegion 1 (id \"r1\"): Point 1: \"x\": empty number at character 3 of "
       "\"1a\""},
      {pageFile("<TextRegion id=\"r1\"><Coords><Point x=\"1\" y=\"2 3\"/></Coords></TextRegion>"),
       kRuntime, "gt/page.xml: TextRegion 1 (id \"r1\"): Point 1: \"y\": 2 numbers in \"2 3\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = [&] { parsePageFile(c.text, "gt/page.xml"); };
    // Checks the exception type as well as the whole message, because callers can tell a bad
    // number from a bad structure by type alone. The case 2147483647.5 is a range fault even
    // though its whole part fits an int, since rounding would carry it to 2147483648.
    EXPECT_EQ(messageOfKind(c.kind, read), c.message);
  }
}

// Regions passed over are never opened for their outline, which is why empty elements such as a
// bare SeparatorRegion or ImageRegion raise no fault here. RegionRefIndexed is not counted, as its
// name merely contains "Region" and does not end in it.
TEST(ParseUnreadRegionElements, NamesEveryRegionTheReaderPassesOver) {
  using Unread = std::vector<std::pair<std::string, int>>;
  // Each unread entry is a name and its count, in the order the names first appear. A kind the
  // rules leave out goes by its name alone, while a readable kind in the wrong place also names
  // its parent.
  const struct {
    const char* what;
    std::string text;
    Unread unread;
  } cases[] = {
      {"only read regions", pageFile(textRegion("r1", "1,2") + textRegion("r2", "3,4")), {}},
      {"other kinds counted in order of first appearance",
       pageFile("<SeparatorRegion/><GraphicRegion/>" + textRegion("r1", "1,2") +
                "<SeparatorRegion/><ReadingOrder><RegionRefIndexed/></ReadingOrder>"),
       {{"SeparatorRegion", 2}, {"GraphicRegion", 1}}},
      {"text and image regions nested in other elements",
       pageFile("<TableRegion>" + textRegion("r1", "1,2") + textRegion("r2", "1,2") +
                "</TableRegion><GraphicRegion><ImageRegion/></GraphicRegion>"),
       {{"TableRegion", 1},
        {"TextRegion inside TableRegion", 2},
        {"GraphicRegion", 1},
        {"ImageRegion inside GraphicRegion", 1}}},
      {"prefixed names",
       "<pc:PcGts><pc:Page><pc:TextRegion/></pc:Page></pc:PcGts>",
       {{"pc:TextRegion", 1}}},
      {"regions outside a Page",
       "<PcGts><Other><TextRegion/></Other></PcGts>",
       {{"TextRegion inside Other", 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The pair vectors are compared whole, so a changed order fails as surely as a changed count.
    EXPECT_EQ(parsePageFile(c.text, "gt/page.xml").unread, c.unread);
  }
}

// Any character that is no digit separates two numbers, so "1;2|3x4" reads like a list with
// commas. Leading zeros do not make a number octal: "007" is 7. The largest value accepted is
// 2147483647, the top of a 32-bit int.
TEST(ParsePointValues, SplitsAtEveryNonDigit) {
  const struct {
    std::string text;
    std::vector<int> values;
  } cases[] = {
      {"10,20 30,40", {10, 20, 30, 40}},
      {"1;2|3x4", {1, 2, 3, 4}},
      {"007,2147483647", {7, 2147483647}},
      {"0", {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parsePointValues(c.text), c.values);
  }
}

// The position given is where the number should have begun, counted from 1. In "1,,2" that is the
// second comma, at 3; in "1,2 " it is 5, one past the end of the text.
TEST(ParsePointValues, PlacesAnEmptyNumberWhereItWouldStart) {
  const struct {
    std::string text, message;
  } cases[] = {
      {",1", "empty number at character 1 of \",1\""},
      {"1,,2", "empty number at character 3 of \"1,,2\""},
      {"1,2 ", "empty number at character 5 of \"1,2 \""},
      // A minus before digits is a negative number, not an empty one; a lone minus is empty.
      {"-5,10", "negative number at character 1 of \"-5,10\""},
      {"1,2 3,-40", "negative number at character 7 of \"1,2 3,-40\""},
      {"1,2 -,4", "empty number at character 5 of \"1,2 -,4\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { parsePointValues(c.text); }), c.message);
  }
  // Twenty nines exceed even a 64-bit integer, so overflow has to be noticed while the digits are
  // read and not by narrowing a wider value afterwards.
  EXPECT_EQ(messageOf<std::out_of_range>([] { parsePointValues("1,99999999999999999999"); }),
            "number out of range at character 3 of \"1,99999999999999999999\"");
}

// The tests of this file, each with a folder of its own.
using PageReaderTest = FileTest;

// The contour and label readers each read and parse the file anew, so their results stay parallel
// only as long as both use the same rules and level.
TEST_F(PageReaderTest, ReadersOfAPageFileStayParallel) {
  // The line break before Coords is text, not an element, and must not be taken for the first
  // child of the ImageRegion.
  std::string path =
      writeFile("page.xml", pageFile(textRegion("a", "1,2 3,4") +
                                     "<ImageRegion>\r\n<Coords points=\"5,6\"/></ImageRegion>" +
                                     textRegion("c", "7,8")));
  EXPECT_EQ(readGroundTruthContours(path), (ContourList{{{1, 2}, {3, 4}}, {{5, 6}}, {{7, 8}}}));
  EXPECT_EQ(readGroundTruthLabels(path), (LabelList{1, 0, 1}));
  std::vector<Region> regions = parsePageFile(readFile(path), path).regions;
  ASSERT_EQ(regions.size(), 3u);
  EXPECT_EQ(regions[1].element, "ImageRegion");
  // A region without an id attribute gets an empty id, not an invented one.
  EXPECT_EQ(regions[1].id, "");
  EXPECT_EQ(regions[2].id, "c");

  // Opening fails before any parsing, so the message carries the path and the system's reason
  // instead of a fault in the XML.
  std::string missing = pathOf("missing.xml");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { readGroundTruthLabels(missing); }),
            missing + ": cannot open: No such file or directory");
}

namespace {

// The page file of pageContent with every element prefixed by prefix ("pc:"), which the root
// binds to namespace uri; an empty prefix gives the file unprefixed in a default namespace.
std::string prefixedPage(const std::string& prefix, const std::string& uri,
                         const std::string& pageContent) {
  // The content may hold just start, end and empty-element tags. A comment or CDATA section would
  // get the prefix straight after its opening bracket and no longer be well-formed.
  std::string text;
  for (std::size_t i = 0; i < pageContent.size(); ++i) {
    text += pageContent[i];
    // The prefix goes after the slash of an end tag: with "pc:", the text "<Coords/>" becomes
    // "<pc:Coords/>" and "</Page>" becomes "</pc:Page>".
    if (pageContent[i] == '<') text += pageContent[i + 1] == '/' ? "/" + prefix : prefix;
    // The slash of an end tag was already written together with the prefix, so it is stepped over
    // here; otherwise it would appear twice.
    if (pageContent[i] == '<' && pageContent[i + 1] == '/') ++i;
  }
  // The prefix comes with its colon, which the declaration must not repeat: "pc:" gives
  // "xmlns:pc". An empty prefix is handled first because its size minus one would wrap around.
  const std::string declaration =
      prefix.empty() ? "xmlns" : "xmlns:" + prefix.substr(0, prefix.size() - 1);
  return "<" + prefix + "PcGts " + declaration + "=\"" + uri + "\"><" + prefix + "Page>" + text +
         "</" + prefix + "Page></" + prefix + "PcGts>";
}

}  // namespace

// The unprefixed file serves as the reference, and the prefixed ones must give the same regions
// and the same unread names, without "pc:". The content covers both ways of writing points, a kind
// left out and a nested region.
TEST(ParseGroundTruthPage, ReadsPrefixedNamesBoundToAPageNamespace) {
  const std::string content =
      "<TextRegion id=\"t\"><AlternativeImage/><Coords points=\"1,2 3,4\"/></TextRegion>"
      "<GraphicRegion><Coords points=\"1,1\"/></GraphicRegion>"
      "<ImageRegion id=\"i\"><Coords><Point x=\"5\" y=\"6\"/></Coords></ImageRegion>"
      "<TableRegion><TextRegion><Coords points=\"1,1\"/></TextRegion></TableRegion>";
  const std::string v2019 = "http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15";
  const RegionFile plain = parsePageFile(prefixedPage("", v2019, content), "gt.xml");
  ASSERT_EQ(plain.regions.size(), 2u);
  EXPECT_EQ(plain.regions[0].contour, (Contour{{1, 2}, {3, 4}}));
  EXPECT_EQ(plain.regions[1].contour, (Contour{{5, 6}}));
  const std::vector<std::pair<std::string, int>> unread = {
      {"GraphicRegion", 1}, {"TableRegion", 1}, {"TextRegion inside TableRegion", 1}};
  EXPECT_EQ(plain.unread, unread);

  // The two addresses differ in scheme and in schema date, so recognition cannot rest on one exact
  // string.
  for (const std::string& uri :
       {v2019, std::string("https://schema.primaresearch.org/PAGE/gts/pagecontent/2010-03-19")}) {
    SCOPED_TRACE(uri);
    const RegionFile page = parsePageFile(prefixedPage("pc:", uri, content), "gt.xml");
    ASSERT_EQ(page.regions.size(), plain.regions.size());
    for (std::size_t i = 0; i < page.regions.size(); ++i) {
      EXPECT_EQ(page.regions[i].contour, plain.regions[i].contour);
      EXPECT_EQ(page.regions[i].element, plain.regions[i].element);
      EXPECT_EQ(page.regions[i].id, plain.regions[i].id);
    }
    EXPECT_EQ(page.unread, unread);
  }

  // A prefix bound further down counts from there; one bound to anything else is not PAGE.
  const RegionFile inner = parsePageFile(
      "<PcGts><Page><p:TextRegion xmlns:p=\"" + v2019 +
          "\"><p:Coords points=\"7,8\"/></p:TextRegion>"
          "<q:TextRegion xmlns:q=\"http://example.org/PAGE\"><q:Coords points=\"1,1\"/>"
          "</q:TextRegion></Page></PcGts>",
      "gt.xml");
  ASSERT_EQ(inner.regions.size(), 1u);
  EXPECT_EQ(inner.regions[0].contour, (Contour{{7, 8}}));
  EXPECT_EQ(inner.unread, (std::vector<std::pair<std::string, int>>{{"q:TextRegion", 1}}));
  // This address stops where the schema version would follow, which is not enough to make it a
  // PAGE namespace, so even the Page element goes unrecognised.
  const RegionFile unbound = parsePageFile(
      prefixedPage("pc:", "http://schema.primaresearch.org/PAGE/gts/pagecontent/", content),
      "gt.xml");
  EXPECT_TRUE(unbound.regions.empty());
}

// A prefix bound again below the root, far into a large file: the elements in its scope are
// read in that namespace wherever its declaration lies, across the blocks the text is first
// looked at in too (of 8 KB).
TEST(ParseGroundTruthPage, PrefixBoundAgainFarIntoTheFile) {
  const std::string v2019 = "http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15";
  const std::string region = "<pc:TextRegion><pc:Coords points=\"1,2\"/></pc:TextRegion>";
  // Each value is the offset at which "xmlns:pc" starts. From 8187 the five letters of "xmlns"
  // just fit before the boundary at 8192, from 8188 to 8191 the boundary cuts through them, and
  // 8192 and 16384 start a block exactly.
  for (const std::size_t at : {8180u, 8187u, 8188u, 8190u, 8191u, 8192u, 8193u, 16384u}) {
    SCOPED_TRACE(at);
    std::string text = "<pc:PcGts xmlns:pc=\"" + v2019 + "\"><pc:Page>" + region;
    const std::string padding = "<pc:Padding a=\"\"/>";
    const std::string rebound = "<pc:TextRegion ";
    // The run of x fills what the fixed text leaves. For 8192, the 150 characters so far, 18 of an
    // empty Padding element and 15 of the opening tag leave 8009. An offset smaller than those
    // fixed parts would wrap the unsigned subtraction.
    text += "<pc:Padding a=\"" +
            std::string(at - text.size() - padding.size() - rebound.size(), 'x') + "\"/>";
    text += rebound;
    // Without the exact length the declaration would miss the boundary meant and the case would
    // prove nothing.
    ASSERT_EQ(text.size(), at);
    text += "xmlns:pc=\"http://example.org/other\"><pc:Coords points=\"5,6\"/></pc:TextRegion>" +
            region + "</pc:Page></pc:PcGts>";
    const RegionFile page = parsePageFile(text, "gt.xml");
    // The regions before and after the rebound one are read: the inner binding must end with its
    // element, so that "pc" means PAGE again for the last region.
    EXPECT_EQ(page.regions.size(), 2u);
    EXPECT_EQ(page.unread, (std::vector<std::pair<std::string, int>>{{"pc:TextRegion", 1}}));
  }
}

// One warning covers the whole file and names just the first fraction met, "25.4" in the second
// region; the later "1.5" adds no second warning.
TEST(ParseGroundTruthPage, WarnsOnceOfRoundedCoordinates) {
  EXPECT_TRUE(parsePageFile(pageFile(textRegion("a", "1,2")), "gt.xml").warnings.empty());
  const RegionFile page =
      parsePageFile(pageFile(textRegion("a", "1,2") + textRegion("b", "25.4,30.4 7,8") +
                             textRegion("c", "1.5,2.5")),
                    "gt.xml");
  EXPECT_EQ(page.warnings,
            std::vector<std::string>{"gt.xml: coordinates with a decimal fraction are rounded to "
                                     "the nearest pixel (the first, \"25.4\", in TextRegion 2 (id "
                                     "\"b\"))"});
  // Halves round up and not to the even neighbour: 2.5 becomes 3, where rounding to even would
  // give 2.
  EXPECT_EQ(page.regions[2].contour, (Contour{{2, 3}}));
}

}  // namespace segscore
