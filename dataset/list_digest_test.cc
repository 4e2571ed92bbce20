#include "dataset/list_digest.h"

#include "fileio/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace segscore {

namespace fs = std::filesystem;

namespace {

using ListDigestTest = FolderTest;

// A digest tells lists by the pages they name and the files those are, not by how a path
// to the list is spelt.
TEST_F(ListDigestTest, TellsListsByTheirNamesAndTheFilesTheyResolveTo) {
  const std::string text = "images/p1.png\tgt/p1.xml\tresults/p1.xml\n";
  for (const char* folder : {"/data", "/copy", "/data/sub"}) fs::create_directories(dir + folder);
  fs::create_directory_symlink(dir + "/data", dir + "/link");
  const std::string digest = listDigest(parsePageList(text, dir + "/data/list.tsv"));
  EXPECT_EQ(digest.size(), 16u);
  EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);
  struct Case {
    std::string text, listPath;
    bool same;
  } cases[] = {
      {text, dir + "/data/sub/../list.tsv", true},
      {text, dir + "/link/list.tsv", true},
      {"# a comment\n\xEF\xBB\xBFimages/p1.png\tgt/p1.xml\tresults/p1.xml\r\n", dir + "/data/l.tsv",
       false},  // the byte-order mark is past the first line: part of a name
      {"\xEF\xBB\xBF# a comment\r\nimages/p1.png\tgt/p1.xml\tresults/p1.xml\r\n",
       dir + "/data/l.tsv", true},
      {text, dir + "/copy/list.tsv", false},  // the same names, other files
      {"./images/p1.png\tgt/p1.xml\tresults/p1.xml\n", dir + "/data/list.tsv", false},
      {"images/p1.png\tgt/p1.xml\tresults/p2.xml\n", dir + "/data/list.tsv", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " in " + c.listPath);
    EXPECT_EQ(listDigest(parsePageList(c.text, c.listPath)) == digest, c.same);
  }

  // An image that a ground truth names is found later, and is no part of the digest.
  for (const char* name : {"/gt/p1.xml", "/res/p1.xml"}) {
    fs::create_directories(fs::path(dir + name).parent_path());
    writeFile(dir + name, "");
  }
  std::vector<PageEntry> pages = matchPageFolders("", dir + "/gt", dir + "/res");
  ASSERT_EQ(pages.size(), 1u);
  const std::string before = listDigest(pages);
  for (PageEntry& page : pages) page.imagePath = dir + "/data/p1.png";
  EXPECT_EQ(listDigest(pages), before);
}

}  // namespace

}  // namespace segscore
