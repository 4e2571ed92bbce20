#include "regionfiles/mets_reader.h"

#include "regionfiles/test_support.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace segscore {

namespace {

// A METS file with the given fileGrps and, in its physical map, the given page divs.
std::string mets(const std::string& fileGroups, const std::string& pages) {
  return "<mets:mets xmlns:mets=\"http://www.loc.gov/METS/\" "
         "xmlns:xlink=\"http://www.w3.org/1999/xlink\"><mets:fileSec>" +
         fileGroups + "</mets:fileSec><mets:structMap TYPE=\"PHYSICAL\">" + pages +
         "</mets:structMap></mets:mets>";
}

std::string group(const std::string& use, const std::string& files) {
  return "<mets:fileGrp USE=\"" + use + "\">" + files + "</mets:fileGrp>";
}

std::string file(const std::string& id, const std::string& href) {
  return "<mets:file ID=\"" + id + "\"><mets:FLocat LOCTYPE=\"OTHER\" xlink:href=\"" + href +
         "\"/></mets:file>";
}

// Each page as "ID: file file ...", "-" for a group it has no file in.
std::vector<std::string> describe(const std::vector<MetsPage>& pages) {
  std::vector<std::string> lines;
  for (const MetsPage& page : pages) {
    std::string line = page.id + ":";
    for (const std::string& f : page.files) line += " " + (f.empty() ? "-" : f);
    lines.push_back(line);
  }
  return lines;
}

const std::string kPages =
    "<mets:div TYPE=\"physSequence\"><mets:div TYPE=\"page\" ID=\"PHYS_1\"><mets:fptr "
    "FILEID=\"gt1\"/><mets:fptr FILEID=\"seg1\"/></mets:div><mets:div TYPE=\"page\" "
    "ORDER=\"2\"><mets:fptr FILEID=\"gt2\"/></mets:div></mets:div>";

TEST(MetsReaderTest, PairsEachPhysicalPageWithItsFileInEveryGroupAskedFor) {
  const std::string text =
      mets(group("GT", file("gt1", "GT/1.xml") + file("gt2", "GT/2.xml")) +
               group("SEG", file("seg1", "SEG/1.xml")) + group("OTHER", file("x", "X/1.xml")),
           kPages);
  struct Case {
    std::vector<std::string> groups, pages;
  } cases[] = {
      {{"GT", "SEG"}, {"PHYS_1: GT/1.xml SEG/1.xml", "2: GT/2.xml -"}},
      {{"SEG"}, {"PHYS_1: SEG/1.xml", "2: -"}},
      {{"GT", "GT"}, {"PHYS_1: GT/1.xml GT/1.xml", "2: GT/2.xml GT/2.xml"}},  // against itself
      {{}, {"PHYS_1:", "2:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.groups));
    EXPECT_EQ(describe(parseMetsPages(text, "ws/mets.xml", c.groups)), c.pages);
  }
}

TEST(MetsReaderTest, RefusesWhatLeavesAPageWithoutItsFileForCertain) {
  const std::string both = group("GT", file("gt1", "GT/1.xml") + file("gt2", "GT/2.xml"));
  std::string logical = mets(both + group("SEG", ""), kPages);
  logical.replace(logical.find("PHYSICAL"), 8, "LOGICAL");
  struct Case {
    std::string text, message;
  } cases[] = {
      {mets(both, kPages), "ws/mets.xml: no fileGrp USE=\"SEG\""},
      {logical, "ws/mets.xml: no structMap TYPE=\"PHYSICAL\""},
      {mets(both + group("SEG", "<mets:file ID=\"seg1\"><mets:FLocat href=\"S.xml\"/></mets:file>"),
            kPages),
       "ws/mets.xml: file \"seg1\": no FLocat xlink:href"},
      {mets(both + group("SEG", "<mets:file/>"), kPages),
       "ws/mets.xml: a file of fileGrp USE=\"SEG\" has no ID"},
      // One ID in two groups, or twice in one, or in a group not asked for: a page's FILEID
      // could name either file.
      {mets(both + group("SEG", file("gt1", "SEG/1.xml")), kPages),
       "ws/mets.xml: two files with ID \"gt1\" (fileGrp USE=\"GT\" and USE=\"SEG\")"},
      {mets(both + group("SEG", file("s", "SEG/1.xml") + file("s", "SEG/2.xml")), kPages),
       "ws/mets.xml: two files with ID \"s\" (fileGrp USE=\"SEG\" and USE=\"SEG\")"},
      {mets(both + group("SEG", "") + group("IMG", file("gt2", "IMG/2.png")), kPages),
       "ws/mets.xml: two files with ID \"gt2\" (fileGrp USE=\"GT\" and USE=\"IMG\")"},
      // A page with two files in one group: neither is the page's for certain (taking the
      // first or the last would score the wrong file).
      {mets(both + group("SEG", file("seg1", "SEG/1.xml")),
            "<mets:div TYPE=\"page\" ID=\"PHYS_7\"><mets:fptr FILEID=\"gt1\"/>"
            "<mets:fptr FILEID=\"seg1\"/><mets:fptr FILEID=\"gt1\"/>"
            "<mets:fptr FILEID=\"gt2\"/></mets:div>"),
       "ws/mets.xml: page \"PHYS_7\" has two files in fileGrp USE=\"GT\" (\"gt1\" and \"gt2\"); "
       "give each page one file a group"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(messageOf<std::runtime_error>([&] {
                parseMetsPages(c.text, "ws/mets.xml", {"GT", "SEG"});
              }),
              c.message);
  }
}

}  // namespace

}  // namespace segscore
