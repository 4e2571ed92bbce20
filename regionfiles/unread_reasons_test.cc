/*
 * Checks the notes on unread elements against reads of small PAGE, hOCR and ALTO texts, then the
 * summing of totals. In the first test, what read passed over goes through groupUnread and
 * describeUnread and is compared word for word; withOption then applies each option a note names,
 * so that a second read shows whether the advice holds. The second test hands groupUnread lists
 * written by hand, so it parses no text.
 */
#include "regionfiles/unread_reasons.h"

#include "regionfiles/region_file.h"
#include "regionfiles/test_support.h"

#include <algorithm>
#include <string>

namespace segscore {

namespace {

// Each element stands for one outcome: t is read, h is reported as TextRegion:header once the
// rules leave that kind out, page-all reads g and tb but not s, c is nested in tb, and p has a
// region's name under a prefix bound to another namespace.
const char* const kPage =
    "<PcGts xmlns=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15\" "
    "xmlns:x=\"urn:other\"><Page imageWidth=\"100\" imageHeight=\"100\">"
    "<TextRegion id=\"t\"><Coords points=\"1,1 9,1 9,9\"/></TextRegion>"
    "<TextRegion id=\"h\" type=\"header\"><Coords points=\"1,11 9,11 9,19\"/></TextRegion>"
    "<GraphicRegion id=\"g\"><Coords points=\"20,20 30,20 30,30\"/></GraphicRegion>"
    "<SeparatorRegion id=\"s\"><Coords points=\"40,1 41,1 41,90\"/></SeparatorRegion>"
    "<TableRegion id=\"tb\"><Coords points=\"50,50 90,50 90,90\"/>"
    "<TextRegion id=\"c\"><Coords points=\"51,51 60,51 60,60\"/></TextRegion></TableRegion>"
    "<x:TextRegion id=\"p\"><x:Coords points=\"1,1 2,2\"/></x:TextRegion>"
    "</Page></PcGts>";

// The ocr_photo is of a kind read by default and is passed over only because it lies inside an
// ocr_carea; the separator lies inside no region and so gets the class reason.
const char* const kHocr =
    "<html><body><div class='ocr_page' title='bbox 0 0 100 100'>"
    "<div class='ocr_carea' title='bbox 1 1 50 50'><div class='ocr_photo' title='bbox 2 2 9 9'/>"
    "</div><div class='ocr_separator' title='bbox 60 1 61 90'/>"
    "<div class='ocr_carea' title='bbox 60 60 90 90'/></div></body></html>";

const char* const kAlto =
    "<alto><Layout><Page><PrintSpace><TextBlock ID='b' HPOS='1' VPOS='1' WIDTH='9' HEIGHT='9'/>"
    "<GraphicalElement ID='e' HPOS='20' VPOS='20' WIDTH='9' HEIGHT='9'/></PrintSpace></Page>"
    "</Layout></alto>";

RegionFile read(const std::string& text, const std::string& rules) {
  ReadOptions options;
  options.side = RegionSide::kResult;
  // Empty rules leave options.rules as constructed, which is how the cases with "" reach the
  // defaults.
  if (!rules.empty()) options.rules = parseClassRules(rules);
  return parseRegionFile(text, "f", options);
}

// The rules text with the option a note ends with: "nested", or its KIND=CLASS item in place of
// the rules' own item for that kind.
std::string withOption(const std::string& rules, const std::string& option) {
  if (option == "--nested") return rules.empty() ? "nested" : rules + ",nested";
  const std::string item = option.substr(std::string("--classes ").size());
  // For TextRegion:header=text this is "TextRegion:header="; the '=' keeps TextRegion from
  // matching TextRegion:header. A preset has no '=': npos + 1 wraps to 0, so kind is empty and
  // matches each given item, and page-all replaces the rules whole.
  const std::string kind = item.substr(0, item.find('=') + 1);
  std::string text;
  std::size_t start = 0;
  while (start < rules.size()) {
    // At the last item find gives npos; the size in its place ends the item there and puts start
    // past the end, which stops the loop.
    const std::size_t end = std::min(rules.find(',', start), rules.size());
    const std::string given = rules.substr(start, end - start);
    if (given.compare(0, kind.size(), kind) != 0) text += given + ",";
    start = end + 1;
  }
  return text + item;
}

}  // namespace

TEST(UnreadReasons, EachFormatsElementsGetTheirReasonAndTheOptionThatReadsThem) {
  const struct {
    const char* file;
    const char* rules;
    const char* note;
  } cases[] = {
      {kPage, "",
       "1 GraphicRegion, 1 TableRegion (PAGE reads only TextRegion and ImageRegion by de"
       "fault; --classes page-all reads them); 1 SeparatorRegion (PAGE reads only TextRe"
       "gion and ImageRegion by default; --classes SeparatorRegion=text reads them); 1 T"
       "extRegion inside TableRegion (inside another region, not directly under Page; --"
       "nested reads them); 1 x:TextRegion (the prefix \"x\" is bound to no PAGE namespa"
       "ce, so these are no PAGE elements; no option reads them)"},
      {kPage, "TableRegion=non-text,TextRegion:header=out",
       "1 TextRegion:header (left out by the class rules; --classes TextRegion:header=te"
       "xt reads them); 1 GraphicRegion (the class rules read only TextRegion, ImageRegi"
       "on and TableRegion of PAGE; --classes page-all reads them); 1 SeparatorRegion (t"
       "he class rules read only TextRegion, ImageRegion and TableRegion of PAGE; --clas"
       "ses SeparatorRegion=text reads them); 1 TextRegion inside TableRegion (inside an"
       "other region, not directly under Page; --nested reads them); 1 x:TextRegion (the"
       " prefix \"x\" is bound to no PAGE namespace, so these are no PAGE elements; no o"
       "ption reads them)"},
      {kPage, "page-all",
       "1 SeparatorRegion (left out by the class rules; --classes SeparatorRegion=text r"
       "eads them); 1 TextRegion inside TableRegion (inside another region, not directly"
       " under Page; --nested reads them); 1 x:TextRegion (the prefix \"x\" is bound to "
       "no PAGE namespace, so these are no PAGE elements; no option reads them)"},
      {kHocr, "",
       "1 ocr_photo inside ocr_carea (inside a region that is read; --nested reads them)"
       "; 1 ocr_separator (hOCR reads only ocr_par, ocr_image, ocr_linedrawing and ocr_ph"
       "oto by default; --classes ocr_separator=text reads them)"},
      {kAlto, "GraphicalElement=out",
       "1 GraphicalElement (left out by the class rules; --classes GraphicalElement=text"
       " reads them)"},
  };
  for (const auto& c : cases) {
    // The first five bytes, "<PcGt", "<html" or "<alto", tell the three texts apart in a failure
    // message.
    SCOPED_TRACE(std::string(c.file).substr(0, 5) + " " + c.rules);
    const RegionFile file = read(c.file, c.rules);
    // groupUnread takes its wording from the rules it is handed, so they must match those the read
    // used.
    const ClassRules rules = c.rules[0] ? parseClassRules(c.rules) : defaultClassRules();
    const std::vector<UnreadGroup> groups = groupUnread(file.unread, file.format, rules);
    EXPECT_EQ(describeUnread(groups), c.note);
    // The option each note ends with reads what it names: none of those elements stays unread,
    // and as many more regions are read.
    for (const UnreadGroup& group : groups) {
      if (group.readWith.empty()) continue;
      SCOPED_TRACE(group.readWith);
      const RegionFile again = read(c.file, withOption(c.rules, group.readWith));
      int named = 0;
      for (const auto& [what, count] : group.elements) {
        named += count;
        for (const auto& [unread, _] : again.unread) EXPECT_NE(unread, what);
      }
      // At least, not exactly: in the second case page-all takes the place of
      // TextRegion:header=out too, so the header region is read along with the one GraphicRegion
      // the group names.
      EXPECT_GE(again.regions.size(), file.regions.size() + named);
    }
  }
}

// GraphicRegion sums to 2 + 3 = 5 and the nested TextRegion to 1 + 4 = 5. The second list names
// them in another order, yet the totals keep the first one's, with ChartRegion added behind
// GraphicRegion. The hOCR photo shares the option --nested but not the reason, so it forms a group
// of its own.
TEST(UnreadReasons, TotalsSumEachElementInItsGroup) {
  const ClassRules defaults = defaultClassRules();
  std::vector<UnreadGroup> totals;
  addUnread(totals, groupUnread({{"GraphicRegion", 2}, {"TextRegion inside TableRegion", 1}},
                                Format::kPage, defaults));
  addUnread(
      totals,
      groupUnread({{"TextRegion inside TableRegion", 4}, {"ChartRegion", 1}, {"GraphicRegion", 3}},
                  Format::kPage, defaults));
  addUnread(totals, groupUnread({{"ocr_photo inside ocr_carea", 1}}, Format::kHocr, defaults));
  EXPECT_EQ(describeUnread(totals),
            "5 GraphicRegion, 1 ChartRegion (PAGE reads only TextRegion and ImageRegion by "
            "default; --classes page-all reads them); 5 TextRegion inside TableRegion (inside "
            "another region, not directly under Page; --nested reads them); "
            "1 ocr_photo inside ocr_carea (inside a region that is read; --nested reads them)");
}

}  // namespace segscore
