// The commands through the real binary: score against the dialogue, its summary and JSON,
// and the exit status of every kind of usage error.
#include "cli/test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace {

using nlohmann::ordered_json;

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = makeTempDir();
    page = writeMixedPage(dir, "page");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  RunResult run(const std::vector<std::string>& args) { return runSegscore(args, "", dir); }

  std::string dir;
  PageFiles page;
};

TEST_F(CommandLineTest, ScoreWritesTheDialoguesReportAndConvertedFileAndASummary) {
  const RunResult dialogue =
      runSegscore({}, "dialogue.xml page.png page.xml page_result.xml\n", dir);
  ASSERT_EQ(dialogue.status, 0) << dialogue.err;
  const std::string dialogueConverted = readFile(dir + "/page.xml_converted");
  std::filesystem::remove(dir + "/page.xml_converted");

  const RunResult score = run({"score", "--image", "page.png", "--gt", "page.xml", "--result",
                               "page_result.xml", "--report", "score.xml"});
  ASSERT_EQ(score.status, 0) << score.err;
  EXPECT_EQ(score.err, "");
  EXPECT_EQ(score.out,
            "pixel level  precision 0.666667  recall 1.000000  accuracy 0.666667  F1 0.800000\n"
            "block level  precision 1.000000  recall 0.500000  accuracy 0.500000  F1 0.666667\n"
            "ground truth 2 regions: 1 text and 1 non-text scored, 0 not scored\n"
            "result       3 regions: 3 text and 0 non-text scored, 0 not scored\n");
  EXPECT_FALSE(dialogueConverted.empty());
  EXPECT_EQ(readFile(dir + "/page.xml_converted"), dialogueConverted);
  EXPECT_EQ(readFile(dir + "/score.xml"), readFile(dir + "/dialogue.xml"));
}

TEST_F(CommandLineTest, ScoreJsonHoldsTheFiguresAndEveryRegion) {
  // The dataset folder is read-only; the converted ground truth goes elsewhere.
  const std::string elsewhere = makeTempDir();
  std::filesystem::permissions(dir, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  const RunResult score =
      runSegscore({"score", "--image", page.image, "--gt", page.groundTruth, "--result",
                   page.result, "--json", "-", "--converted-dir", "new"},
                  "", elsewhere);
  std::filesystem::permissions(dir, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  ASSERT_EQ(score.status, 0) << score.err;
  EXPECT_TRUE(fileExists(elsewhere + "/new/page.xml_converted"));
  EXPECT_FALSE(fileExists(dir + "/page.xml_converted"));
  std::filesystem::remove_all(elsewhere);

  const ordered_json json = ordered_json::parse(score.out);
  EXPECT_EQ(json["convertedGroundTruth"], "new/page.xml_converted");
  const ordered_json& figures = json["figures"];
  ASSERT_EQ(figures.size(), 31u);
  EXPECT_EQ(figures.begin().key(), "TPG");
  EXPECT_EQ(figures["TPG"], 200.0);
  EXPECT_EQ(figures["FAText"], 2.0);
  EXPECT_EQ(figures["avgBPRNonText"], 0.0);
  EXPECT_EQ(figures["F1Pixel"], 0.8);

  EXPECT_EQ(json["groundTruthRegions"].dump(),
            R"([{"position":1,"element":"TextRegion","id":"t1","class":"text","status":"scored",)"
            R"("ink":200,"resultRegions":[{"position":1,"sharedInk":200}],"coverage":1.0},)"
            R"({"position":2,"element":"ImageRegion","id":"i1","class":"non-text",)"
            R"("status":"scored","ink":100,"resultRegions":[],"coverage":0.0}])");
  const ordered_json& result = json["resultRegions"];
  ASSERT_EQ(result.size(), 3u);
  EXPECT_EQ(result[0]["groundTruthRegions"].dump(), R"([{"position":1,"sharedInk":200}])");
  EXPECT_EQ(result[0]["falseAlarm"], false);
  EXPECT_EQ(result[2]["falseAlarm"], true);
  EXPECT_EQ(result[2]["ink"], 100);
}

TEST_F(CommandLineTest, ScoreJsonWritesNaNAsNull) {
  writeExactPage(dir, "exact");
  const RunResult score = run({"score", "--image", "exact.png", "--gt", "exact.xml", "--result",
                               "exact_result.xml", "--json", "exact.json"});
  ASSERT_EQ(score.status, 0) << score.err;
  const ordered_json json = ordered_json::parse(readFile(dir + "/exact.json"));
  EXPECT_TRUE(json["figures"]["avgBPRNonText"].is_null());
  EXPECT_EQ(json["figures"]["F1Pixel"], 1.0);
}

TEST_F(CommandLineTest, ScoreNamesTheGroundTruthRegionsItDoesNotRead) {
  // Illustrations as GraphicRegion and text inside a table count in no figure; the summary
  // and the JSON say so.
  writeFile(dir + "/other.xml", pageXml({{"TextRegion", "t1", rectPoints(5, 5, 24, 24)},
                                         {"GraphicRegion", "g1", rectPoints(30, 30, 40, 40)},
                                         {"GraphicRegion", "g2", rectPoints(50, 30, 60, 40)}}));
  const RunResult score = run({"score", "--image", "page.png", "--gt", "other.xml", "--result",
                               "page_result.xml", "--json", "other.json"});
  ASSERT_EQ(score.status, 0) << score.err;
  EXPECT_NE(score.out.find("\nnot read     2 GraphicRegion (only TextRegion and ImageRegion "
                           "directly under Page are read)\n"),
            std::string::npos)
      << score.out;
  const ordered_json json = ordered_json::parse(readFile(dir + "/other.json"));
  EXPECT_EQ(json["unreadGroundTruthRegions"].dump(), R"({"GraphicRegion":2})");
}

TEST_F(CommandLineTest, ExitStatusTellsSuccessFailureAndUsageError) {
  writeFile(dir + "/list.tsv", "page.png\tpage.xml\tpage_result.xml\n");
  writeFile(dir + "/bad.tsv", "page.png\tpage.xml\n");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;  // the start of standard error
  } cases[] = {
      {{"--version"}, 0, ""},
      {{"batch", "--help"}, 0, ""},
      {{"score", "--image", "page.png", "--gt", "missing.xml", "--result", "page_result.xml"},
       1,
       "segscore: error: missing.xml: "},
      {{"frobnicate"}, 2, "segscore: error: "},
      {{"--jobs", "3"}, 2, "segscore: error: "},
      {{"score", "--image", "page.png", "--gt", "page.xml"}, 2, "segscore: error: --result"},
      {{"batch", "--out", "out"},
       2,
       "segscore: error: batch needs either a list (LIST.tsv) or --images, --gt and --results\n"},
      {{"batch", "list.tsv", "--images", ".", "--gt", ".", "--results", ".", "--out", "out"},
       2,
       "segscore: error: batch needs either a list"},
      {{"batch", "--images", ".", "--gt", ".", "--out", "out"},
       2,
       "segscore: error: batch from folders needs --gt and --results (and --images, unless the "
       "ground truths name their images)\n"},
      {{"batch", "--mets", "mets.xml", "--gt-group", "GT", "--out", "out"},
       2,
       "segscore: error: batch from a workspace needs --mets, --gt-group and --result-group\n"},
      {{"batch", "list.tsv", "--mets", "mets.xml", "--gt-group", "GT", "--result-group", "R",
        "--out", "out"},
       2,
       "segscore: error: batch takes a list, folders or --mets, not more than one of them\n"},
      {{"score", "--image", "page.png", "--gt", "page.xml", "--result", "page_result.xml",
        "--classes", "Graphic=text"},
       2,
       "segscore: error: --classes: \"Graphic=text\": \"Graphic\" is no region kind"},
      {{"batch", "list.tsv"}, 2, "segscore: error: --out"},
      {{"batch", "list.tsv", "--out", "out", "--jobs", "0"}, 2, "segscore: error: --jobs"},
      {{"batch", "list.tsv", "--out", "out", "--jobs", "many"}, 2, "segscore: error: --jobs"},
      {{"batch", "list.tsv", "--out", "out", "--shard", "0/3"},
       2,
       "segscore: error: --shard \"0/3\": K must lie between 1 and N (shards are numbered from "
       "1)\n"},
      {{"batch", "list.tsv", "--out", "out", "--shard", "4/3"},
       2,
       "segscore: error: --shard \"4/3\": K must lie"},
      {{"batch", "list.tsv", "--out", "out", "--shard", "2"},
       2,
       "segscore: error: --shard \"2\": expected K/N"},
      {{"batch", "list.tsv", "--out", "out", "--converted-dir", "c", "--converted-beside-gt"},
       2,
       "segscore: error: "},
      {{"batch", "missing.tsv", "--out", "out"},
       2,
       "segscore: error: missing.tsv: cannot open: No such file or directory\n"},
      {{"batch", "bad.tsv", "--out", "out"},
       2,
       "segscore: error: bad.tsv: line 1: expected 3 tab-separated fields (image, ground truth, "
       "result), found 2\n"},
      {{"merge", "--out", "out"}, 2, "segscore: error: summaries"},
      {{"merge", "missing.json", "--out", "out"},
       2,
       "segscore: error: missing.json: cannot open: No such file or directory\n"},
      {{"merge", "list.tsv", "--out", "out"}, 2, "segscore: error: list.tsv: not JSON: "},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const RunResult r = run(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    if (c.status == 2) {
      EXPECT_EQ(r.out, "");
    }
    if (c.status != 0) {
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line";
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/out"));
  EXPECT_EQ(run({"--version"}).out, std::string("segscore ") + SEGSCORE_VERSION + "\n");
  EXPECT_NE(run({"batch", "--help"}).out.find("--shard"), std::string::npos);
}

}  // namespace
