/*
 * Tests the reading order from both ends: as parsed from small PAGE texts, and as queried on a
 * tree built by hand. The parsing tests build a page with orderedPage, run it through
 * parsePageFile and compare the tree as a short string, together with the exact warnings. The
 * query tests share nestedOrder, whose members are out of numeric order and which omits one
 * region, so that places and file positions cannot be confused.
 */
#include "regionfiles/reading_order.h"

#include "regionfiles/page_reader.h"
#include "regionfiles/region_file.h"
#include "regionfiles/test_support.h"

#include <string>
#include <vector>

namespace segscore {

namespace {

// A page file with text regions r1 .. r<n>, a GraphicRegion g1 and the given ReadingOrder.
std::string orderedPage(int n, const std::string& readingOrder, const std::string& prefix = "") {
  // Region r<i> comes i-th in the file, so it is expected at position i - 1. The graphic region
  // goes last and thus shifts none of them.
  std::string regions;
  for (int i = 1; i <= n; ++i)
    regions += "<" + prefix + "TextRegion id=\"r" + std::to_string(i) + "\"><" + prefix +
               "Coords points=\"0,0 1,1\"/></" + prefix + "TextRegion>";
  regions += "<" + prefix + "GraphicRegion id=\"g1\"><" + prefix + "Coords points=\"0,0 1,1\"/></" +
             prefix + "GraphicRegion>";
  // The namespace declaration binds the prefix pc, so the only non-empty prefix that gives
  // well-formed names is "pc:", colon included.
  const std::string ns =
      prefix.empty()
          ? ""
          : " xmlns:pc=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15\"";
  return "<" + prefix + "PcGts" + ns + "><" + prefix + "Page imageFilename=\"p.png\">" +
         readingOrder + regions + "</" + prefix + "Page></" + prefix + "PcGts>";
}

// The order as the figures' tests write it: "(0 1 [2 3])", "-" for none.
std::string describe(const ReadingOrder& order) {
  if (order.source == OrderSource::kNone) return "-";
  std::string text;
  // The lambda takes itself as a parameter because it cannot name itself in its own body while its
  // type is being deduced.
  const auto group = [&](const auto& self, int g) -> void {
    const ReadingOrder::Group& gr = order.groups[g];
    text += gr.ordered ? "(" : "[";
    for (std::size_t i = 0; i < gr.members.size(); ++i) {
      if (i > 0) text += " ";
      if (gr.members[i] >= 0)
        text += std::to_string(gr.members[i]);
      else
        self(self, -gr.members[i] - 1);
    }
    text += gr.ordered ? ")" : "]";
  };
  // Starts at the root, so any order whose source is not kNone must hold at least one group.
  group(group, 0);
  return text;
}

// A negative index yields a plain RegionRef without the attribute, which serves both for members
// of unordered groups and for the missing-index case.
std::string ref(const std::string& id, int index = -1) {
  return index < 0 ? "<RegionRef regionRef=\"" + id + "\"/>"
                   : "<RegionRefIndexed index=\"" + std::to_string(index) + "\" regionRef=\"" + id +
                         "\"/>";
}

}  // namespace

// Expected strings show 0-based positions, not ids. For equal indices the file lists r3 at 1, r1
// at 0 and r2 at 1: sorting puts r1 first and leaves r3 before r2, which reads "(0 2 1)". In the
// case of dangling ids only r1 and r2 survive, giving "(0 1)", and g1 must leave no warning.
TEST(ReadPageReadingOrder, ReadsTheTreeAndWarnsOfEveryFault) {
  const struct {
    const char* what;
    std::string readingOrder;
    std::string order;
    std::vector<std::string> warnings;
  } cases[] = {
      {"no ReadingOrder", "", "-", {}},
      {"one ordered group",
       "<ReadingOrder><OrderedGroup id=\"ro\">" + ref("r1", 0) + ref("r2", 1) + ref("r3", 2) +
           "</OrderedGroup></ReadingOrder>",
       "(0 1 2)",
       {}},
      {"index out of document order",
       "<ReadingOrder><OrderedGroup id=\"ro\">" + ref("r1", 2) + ref("r2", 0) + ref("r3", 1) +
           "</OrderedGroup></ReadingOrder>",
       "(1 2 0)",
       {}},
      {"equal indices keep document order",
       "<ReadingOrder><OrderedGroup id=\"ro\">" + ref("r3", 1) + ref("r1", 0) + ref("r2", 1) +
           "</OrderedGroup></ReadingOrder>",
       "(0 2 1)",
       {"p.xml: ReadingOrder: OrderedGroup \"ro\": members of equal \"index\" 1 keep their "
        "document order"}},
      {"a missing index keeps document order",
       "<ReadingOrder><OrderedGroup id=\"ro\">" + ref("r3", 1) + ref("r1") + ref("r2", 0) +
           "</OrderedGroup></ReadingOrder>",
       "(2 0 1)",
       {"p.xml: ReadingOrder: OrderedGroup \"ro\": a member without a whole-number \"index\"; its "
        "members keep their document order"}},
      {"an unordered group of side notes, nested",
       "<ReadingOrder><OrderedGroup id=\"ro\">" + ref("r1", 0) +
           "<UnorderedGroupIndexed index=\"1\">" + ref("r3") + ref("r2") + "<OrderedGroup>" +
           ref("r5", 1) + ref("r4", 0) +
           "</OrderedGroup></UnorderedGroupIndexed></OrderedGroup></ReadingOrder>",
       "(0 [2 1 (3 4)])",
       {}},
      {"dangling and twice-referenced ids; a region not read is left out silently",
       "<ReadingOrder><OrderedGroup id=\"ro\">" + ref("r1", 0) + ref("r9", 1) + ref("g1", 2) +
           ref("r1", 3) + ref("r2", 4) + "</OrderedGroup></ReadingOrder>",
       "(0 1)",
       {"p.xml: ReadingOrder: reference to unknown id \"r9\" is left out",
        "p.xml: ReadingOrder: region \"r1\" is referenced twice; the second reference is "
        "dropped"}},
      {"a group's own region inside it is a cycle",
       "<ReadingOrder><UnorderedGroup regionRef=\"r1\">" + ref("r2") + ref("r1") +
           "</UnorderedGroup></ReadingOrder>",
       "[1]",
       {"p.xml: ReadingOrder: region \"r1\" is referenced inside its own group (a cycle); left "
        "out"}},
      {"a ReadingOrder without a group", "<ReadingOrder/>", "()", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Five text regions cover the ids r1 to r5 that the cases use, while r9 stays unknown on
    // purpose.
    const RegionFile file = parsePageFile(orderedPage(5, c.readingOrder), "p.xml");
    EXPECT_EQ(describe(file.order), c.order);
    // Compares the whole list, so an unexpected extra warning fails a case just as a missing one
    // does.
    EXPECT_EQ(file.warnings, c.warnings);
  }
}

// The same page is parsed twice: by default its prefixed elements give r2 before r1, "(1 0)",
// while at the level of lines its order must be absent altogether.
TEST(ReadPageReadingOrder, ReadsPrefixedNamesAndNotAtTheLevelOfLines) {
  const std::string page = orderedPage(
      2,
      "<pc:ReadingOrder><pc:OrderedGroup id=\"ro\"><pc:RegionRefIndexed index=\"0\" "
      "regionRef=\"r2\"/><pc:RegionRefIndexed index=\"1\" regionRef=\"r1\"/></pc:OrderedGroup>"
      "</pc:ReadingOrder>",
      "pc:");
  EXPECT_EQ(describe(parsePageFile(page, "p.xml").order), "(1 0)");
  EXPECT_EQ(describe(parsePageFile(page, "p.xml", defaultClassRules(), RegionLevel::kLines).order),
            "-");
}

TEST(ReadPageReadingOrder, ShufflingTheRegionsKeepsTheOrderOfTheirIds) {
  const std::string order = "<ReadingOrder><OrderedGroup id=\"ro\">" + ref("r2", 0) + ref("r1", 1) +
                            "</OrderedGroup></ReadingOrder>";
  // Here r2 stands first in the file, so the same ReadingOrder gives members 0 1 where the
  // unshuffled page gives 1 0. Only a comparison by id can show that the two are the same order.
  const std::string shuffled =
      "<PcGts><Page>" + order +
      "<TextRegion id=\"r2\"><Coords points=\"0,0 1,1\"/></TextRegion>"
      "<TextRegion id=\"r1\"><Coords points=\"0,0 1,1\"/></TextRegion></Page></PcGts>";
  const RegionFile a = parsePageFile(orderedPage(2, order), "p.xml");
  const RegionFile b = parsePageFile(shuffled, "p.xml");
  // The same regions by id in the same places of the order, whatever their file positions.
  const auto idsInOrder = [](const RegionFile& file) {
    std::vector<std::string> ids;
    for (int m : file.order.groups[0].members) ids.push_back(file.regions[m].id);
    return ids;
  };
  EXPECT_EQ(idsInOrder(a), (std::vector<std::string>{"r2", "r1"}));
  EXPECT_EQ(idsInOrder(b), idsInOrder(a));
}

}  // namespace segscore

namespace segscore {

namespace {

// (0 [2 1 (4 3)]) of six regions: region 5 is not in the order.
ReadingOrder nestedOrder() {
  ReadingOrder order;
  order.source = OrderSource::kReadingOrder;
  order.groups.resize(3);
  // groupMember(1) is -2, the link to group 1. Groups 0 and 2 keep the default ordered = true;
  // only group 1 is set to unordered.
  order.groups[0].members = {0, groupMember(1)};
  order.groups[1] = {false, {2, 1, groupMember(2)}};
  order.groups[2].members = {4, 3};
  return order;
}

}  // namespace

// The walk meets regions 0, 2, 1, 4, 3 and numbers them 1 to 5. The result is indexed by region,
// so region 1 gets 3 and region 2 gets 2, while region 5 is never met and stays 0.
TEST(ReadingPlaces, NumberTheRegionsDepthFirst) {
  EXPECT_EQ(readingPlaces(nestedOrder(), 6), (std::vector<int>{1, 3, 2, 5, 4, 0}));
  EXPECT_EQ(readingPlaces(ReadingOrder(), 2), (std::vector<int>{0, 0}));
}

}  // namespace segscore

namespace segscore {

// Regions 1 and 2 meet in the unordered group and give 0, as do 2 and 3, since 3 lies in a
// subgroup of that group. Regions 4 and 3 part only in the ordered group inside it, so they do
// compare. Region 5 is in no group, and a region against itself gives 0 whether or not the order
// holds it.
TEST(OrderPrecedence, ComparesOnlyBelowAnOrderedGroup) {
  const ReadingOrder order = nestedOrder();
  // precedes keeps a reference to order, so the order is a named local and not a temporary passed
  // to the constructor.
  const OrderPrecedence precedes(order, 6);
  const struct {
    int a, b, expected;
  } cases[] = {{0, 1, 1}, {1, 0, -1}, {0, 3, 1}, {1, 2, 0}, {2, 3, 0},
               {4, 3, 1}, {3, 4, -1}, {0, 5, 0}, {5, 5, 0}, {2, 2, 0}};
  for (const auto& c : cases) EXPECT_EQ(precedes(c.a, c.b), c.expected) << c.a << " before " << c.b;
}

}  // namespace segscore
