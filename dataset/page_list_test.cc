/*
 * Pins down how a batch's pages are chosen: from the text of a tab-separated list, from three
 * folders matched by file stem, and as one shard of a larger run. The list tests parse strings
 * under a made-up list path, so they need no files. The folder test creates empty files first,
 * since only their names matter to it. The shard tests go from parsing the k/n text to selecting
 * the pages.
 */
#include "dataset/page_list.h"

#include "fileio/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace segscore {

namespace {

TEST(PageList, ResolvesNamesAgainstTheListFolderAndSkipsHeaderAndBlankLines) {
  const auto pages = parsePageList(
      "Image\tGround truth\tResult\r\n"
      "\n"
      "# a comment\n"
      "img/a.png\tgt/a.xml\tres/a.xml\r\n"
      "/abs/b.png\tgt/b.xml\tres/b.xml\n",
      "data/set/list.tsv");
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].position, 1);
  EXPECT_EQ(pages[0].image, "img/a.png");
  EXPECT_EQ(pages[0].imagePath, "data/set/img/a.png");
  EXPECT_EQ(pages[0].groundTruthPath, "data/set/gt/a.xml");
  EXPECT_EQ(pages[0].resultPath, "data/set/res/a.xml");
  // Positions count pages, not lines: this page stands on the fifth line of the text.
  EXPECT_EQ(pages[1].position, 2);
  EXPECT_EQ(pages[1].imagePath, "/abs/b.png");
}

TEST(PageList, AByteOrderMarkReadsAsWithoutIt) {
  // Without a header the mark sits directly before a page's name. With one it would hide the word
  // "image", and the header would be read as a second page.
  for (const char* header : {"", "image\tgt\tresult\n"}) {
    SCOPED_TRACE(header);
    const auto pages =
        parsePageList(std::string("\xEF\xBB\xBF") + header + "a.png\ta.xml\tr.xml\n", "l.tsv");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].image, "a.png");
  }
  // Only at the very start: elsewhere the bytes belong to a name.
  const auto pages = parsePageList(
      "a.png\ta.xml\tr.xml\n\xEF\xBB\xBF"
      "b.png\tb.xml\tr.xml\n",
      "l.tsv");
  ASSERT_EQ(pages.size(), 2u);
  // The literal is split because a hex escape takes in every hex digit after it, and the b of
  // b.png is one.
  EXPECT_EQ(pages[1].image,
            "\xEF\xBB\xBF"
            "b.png");
}

TEST(PageList, AHeaderIsOnlyRecognisedOnTheFirstLine) {
  const auto pages = parsePageList("a.png\ta.xml\tr.xml\nimage\tb.xml\tr.xml\n", "list.tsv");
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].imagePath, "image");
}

TEST(PageList, RejectsLinesThatAreNotThreeFields) {
  const struct {
    // A std::string built with an explicit length (41 and 19 below) keeps what follows the NUL,
    // where one built from the bare literal would end at it.
    std::string text;
    const char* message;
  } cases[] = {
      {"a.png\ta.xml\n",
       "l.tsv: line 1: expected 3 tab-separated fields (image, ground truth, "
       "result), found 2"},
      {"image\tgt\tresult\na.png\ta.xml\tr.xml\tx\n",
       "l.tsv: line 2: expected 3 tab-separated fields (image, ground truth, result), found 4"},
      {"a.png a.xml r.xml\n",
       "l.tsv: line 1: expected 3 tab-separated fields (image, ground truth, result), found 1"},
      {"a.png\t\tr.xml\n", "l.tsv: line 1: an empty field"},
      // A file name ends at a NUL byte: the rest would be dropped without a word.
      {std::string("a.png\ta.xml\tr.xml\nb.png\tb.xml\0.bak\tr.xml\n", 41),
       "l.tsv: line 2: the ground truth holds a NUL byte, which no file name can"},
      {std::string("\0a.png\ta.xml\tr.xml\n", 19),
       "l.tsv: line 1: the image holds a NUL byte, which no file name can"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(messageOf<std::runtime_error>([&] { parsePageList(c.text, "l.tsv"); }), c.message);
  }
}

using PageFoldersTest = FolderTest;

TEST_F(PageFoldersTest, MatchesByStemAndMarksPagesWithAMissingOrDoubledFile) {
  for (const char* sub : {"/img", "/gt", "/res"}) std::filesystem::create_directory(dir + sub);
  for (const char* name : {"/img/a.png", "/img/b.tif", "/img/c.png", "/img/c.jpg", "/img/.x.png",
                           "/img/notes.txt", "/gt/a.xml", "/gt/a.xml_converted", "/gt/b.xml",
                           "/gt/c.xml", "/res/a.xml", "/res/c.xml", "/res/d.xml"})
    writeFile(dir + name, "");
  const auto pages = matchPageFolders(dir + "/img", dir + "/gt", dir + "/res");
  // One page for each of the stems a, b, c and d. The files .x.png and notes.txt make none, and
  // a.xml_converted does not count as a second ground truth for a.
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_EQ(pages[0].image, dir + "/img/a.png");
  EXPECT_EQ(pages[0].groundTruth, dir + "/gt/a.xml");
  EXPECT_EQ(pages[0].result, dir + "/res/a.xml");
  EXPECT_EQ(pages[0].problem, "");
  EXPECT_EQ(pages[1].problem, "no result \"b\" in " + dir + "/res");
  // The doubled names come sorted, although c.png was created before c.jpg.
  EXPECT_EQ(pages[2].problem, dir + "/img: two files with stem \"c\": c.jpg, c.png");
  // Page d lacks its ground truth too, but the message names just the image.
  EXPECT_EQ(pages[3].problem, "no image \"d\" in " + dir + "/img");
  EXPECT_EQ(pages[3].position, 4);
}

TEST(Shards, ParsesKOfNFromOneAndRejectsTheRest) {
  const Shard s = parseShard("2/3");
  EXPECT_EQ(s.index, 2);
  EXPECT_EQ(s.count, 3);
  // The index must lie in 1 to count, both parts must be bare digits, and the last count is too
  // large for a 32-bit int.
  for (const char* bad :
       {"0/3", "4/3", "1/0", "3", "", "/", "a/3", "1/3/4", "-1/3", " 1/3", "1/99999999999"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(parseShard(bad), std::invalid_argument);
  }
}

TEST(Shards, TogetherTakeEveryPageOnce) {
  std::vector<PageEntry> pages(7);
  for (int i = 0; i < 7; ++i) pages[i].position = i + 1;
  std::vector<int> seen;
  for (int k = 1; k <= 3; ++k)
    for (const auto& p : selectShard(pages, {k, 3})) seen.push_back(p.position);
  // Pages are dealt out in turn, so shard 1 of 3 takes positions 1, 4 and 7 rather than a block of
  // neighbours.
  EXPECT_EQ(seen, (std::vector<int>{1, 4, 7, 2, 5, 3, 6}));
  // With more shards than pages, shard 5 of 9 still gets one page and shard 8 gets none, which is
  // no error.
  EXPECT_TRUE(selectShard(pages, {5, 9}).size() == 1 && selectShard(pages, {8, 9}).empty());
}

}  // namespace

}  // namespace segscore
