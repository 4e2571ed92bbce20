// No output over an input, no run over another run: every file a command writes is checked
// against every file it reads and every other file it writes, however the paths are spelled,
// and a second run into a folder another run is writing is refused. Through the real binary.
#include "cli/test_support.h"
#include "fileio/folder_lock.h"
#include "pagegen/page_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace segscore {

namespace fs = std::filesystem;

namespace {

class OutputSafetyTest : public FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    page = writeMixedPage(dir, "page");
    gtBytes = readFile(page.groundTruth);
  }

  RunResult score(const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"score",    "--image",  "page.png",       "--gt",
                                     "page.xml", "--result", "page_result.xml"};
    args.insert(args.end(), extra.begin(), extra.end());
    return runSegscore(args, "", dir);
  }

  PageFiles page;
  std::string gtBytes;
};

TEST_F(OutputSafetyTest, ScoreRefusesEveryOutputThatNamesAnInputOrAnotherOutput) {
  fs::create_symlink("page.xml", dir + "/link.xml");
  fs::create_hard_link(dir + "/page_result.xml", dir + "/hard.xml");
  const std::string pngBytes = readFile(page.image);
  const std::string resultBytes = readFile(page.result);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--json", "page.xml"}, "page.xml: the JSON would overwrite the ground truth"},
      {{"--json", "page.png"}, "page.png: the JSON would overwrite the image"},
      {{"--json", "./sub/../page_result.xml"},
       "./sub/../page_result.xml: the JSON would overwrite the result"},
      {{"--json", "link.xml"}, "link.xml: the JSON would overwrite the ground truth"},
      {{"--json", "hard.xml"}, "hard.xml: the JSON would overwrite the result"},
      {{"--json", "out.xml", "--report", "out.xml"},
       "out.xml: the JSON would overwrite the report"},
      {{"--report", "page.xml_converted"},
       "page.xml_converted: the report would overwrite the converted ground truth"},
  };
  fs::create_directories(dir + "/sub");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const RunResult r = score(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "segscore: error: " + c.message + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fileExists(dir + "/out.xml"));
  }
  EXPECT_EQ(readFile(page.groundTruth), gtBytes);
  EXPECT_EQ(readFile(page.image), pngBytes);
  EXPECT_EQ(readFile(page.result), resultBytes);
}

TEST_F(OutputSafetyTest, ReportOnStandardOutputIsTheReportFile) {
  ASSERT_EQ(score({"--report", "report.xml"}).status, 0);
  const RunResult r = score({"--report", "-"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Converted in memory, the ground truth is named as it is.
  std::string report = readFile(dir + "/report.xml");
  const std::string converted = "<gtXMLName>page.xml_converted</gtXMLName>";
  ASSERT_NE(report.find(converted), std::string::npos);
  EXPECT_EQ(r.out, report.replace(report.find(converted), converted.size(),
                                  "<gtXMLName>page.xml</gtXMLName>"));
  EXPECT_FALSE(fileExists(dir + "/-"));

  const RunResult both = score({"--report", "-", "--json", "-"});
  EXPECT_EQ(both.status, 2);
  EXPECT_EQ(both.err,
            "segscore: error: --report - and --json - would both write on standard output; give "
            "one a file\n");
}

TEST_F(OutputSafetyTest, BatchRefusesAPageOutputOverAnotherPagesInput) {
  // With --out ., page 1's report is 0001-a.xml: the name of page 2's ground truth.
  writeMixedPage(dir, "a");
  fs::copy_file(dir + "/a.xml", dir + "/0001-a.xml");
  writeFile(dir + "/list.tsv",
            "a.png\ta.xml\ta_result.xml\n"
            "page.png\t0001-a.xml\tpage_result.xml\n");
  const std::string before = readFile(dir + "/0001-a.xml");
  const RunResult r = runSegscore({"batch", "list.tsv", "--out", "."}, "", dir);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "segscore: error: ./0001-a.xml: the report of page 1 would overwrite the ground "
            "truth of page 2\n");
  EXPECT_EQ(readFile(dir + "/0001-a.xml"), before);
  EXPECT_FALSE(fileExists(dir + "/summary.json"));
}

TEST_F(OutputSafetyTest, BatchIntoAFolderAnotherRunIsWritingIsRefused) {
  writeFile(dir + "/list.tsv", "page.png\tpage.xml\tpage_result.xml\n");
  fs::create_directories(dir + "/out");
  {
    const FolderLock held = lockFolderFor(dir + "/out", "summary");
    const RunResult r = runSegscore({"batch", "list.tsv", "--out", "out"}, "", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "segscore: error: out: another run is writing its summary here (locked by "
              "out/.summary.lock)\n");
    // The shards of one list share the folder: each has its own summaries and lock.
    EXPECT_EQ(runSegscore({"batch", "list.tsv", "--out", "out", "--shard", "1/2"}, "", dir).status,
              0);
  }
  EXPECT_EQ(runSegscore({"batch", "list.tsv", "--out", "out"}, "", dir).status, 0);
}

TEST_F(OutputSafetyTest, AFifoAmongTheInputsFailsItsPageWithoutBlocking) {
  fs::create_directories(dir + "/images");
  fs::create_directories(dir + "/gt");
  fs::create_directories(dir + "/results");
  fs::rename(page.image, dir + "/images/p1.png");
  fs::rename(page.groundTruth, dir + "/gt/p1.xml");
  fs::copy_file(page.result, dir + "/results/p1.xml");
  fs::copy_file(dir + "/images/p1.png", dir + "/images/p2.png");
  ASSERT_EQ(mkfifo((dir + "/gt/p2.xml").c_str(), 0600), 0);
  fs::rename(page.result, dir + "/results/p2.xml");
  const RunResult r = runSegscore(
      {"batch", "--images", "images", "--gt", "gt", "--results", "results", "--out", "out"}, "",
      dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("gt/p2.xml: not a regular file (a FIFO)"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("1 of 2 pages evaluated"), std::string::npos) << r.out;
}

TEST_F(OutputSafetyTest, AnImageThatCannotBeReadIsOneLineWithTheLibrarysReason) {
  const std::string png = readFile(page.image);
  struct Case {
    std::string name, bytes, message;
  } cases[] = {
      {"cut.png", png.substr(0, png.size() / 2), "cut.png: not a PNG that can be read: Read Error"},
      {"text.png", "not an image", "text.png: not an image that can be read, or it has no pixels"},
      {"cut.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + "garbage",
       "cut.jpg: not a JPEG that can be read: Premature end of JPEG file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir + "/" + c.name, c.bytes);
    const RunResult r = runSegscore(
        {"score", "--image", c.name, "--gt", "page.xml", "--result", "page_result.xml"}, "", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "segscore: error: " + c.message + "\n");
  }
}

TEST_F(OutputSafetyTest, AnImageOfMorePixelsThanAllowedIsRefusedFromItsHeader) {
  // The mixed page is 200 x 300 pixels.
  const RunResult r = runSegscore({"score", "--image", "page.png", "--gt", "page.xml", "--result",
                                   "page_result.xml", "--max-pixels", "59999"},
                                  "", dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "segscore: error: page.png: 200 x 300 pixels, more than the 59999 a page may have "
            "(see --max-pixels)\n");
  EXPECT_FALSE(fileExists(dir + "/page.xml_converted"));
  EXPECT_EQ(runSegscore({"score", "--image", "page.png", "--gt", "page.xml", "--result",
                         "page_result.xml", "--max-pixels", "60000"},
                        "", dir)
                .status,
            0);
}

}  // namespace

}  // namespace segscore
