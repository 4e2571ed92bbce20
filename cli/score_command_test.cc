// segscore score through the real binary: against the dialogue, its summary and JSON.
#include "cli/test_support.h"
#include "pagegen/page_files.h"
#include "pagegen/page_xml.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>

namespace segscore {

namespace {

using nlohmann::ordered_json;

// A folder holding writeMixedPage's page "page".
class ScoreCommandTest : public FolderTest {
 protected:
  // The base set-up runs first because the next line already writes into dir. Each test therefore
  // starts with page.png, page.xml and page_result.xml in place and can add its own files beside
  // them.
  void SetUp() override {
    FolderTest::SetUp();
    page = writeMixedPage(dir, "page");
  }

  // Runs the binary with dir as its folder, so tests pass bare names such as page.png and find the
  // outputs under dir. The empty second argument is where the dialogue's answers go in a run
  // without arguments; score takes everything from args.
  RunResult run(const std::vector<std::string>& args) { return runSegscore(args, "", dir); }

  PageFiles page;
};

// The dialogue's run is the reference: score on the same three inputs must give the same report
// and the same converted ground truth, byte for byte. The summary is compared whole, so a change
// of wording or spacing fails here too.
TEST_F(ScoreCommandTest, ScoreWritesTheDialoguesReportAndConvertedFileAndASummary) {
  // The answer line gives the report first, then image, ground truth and result, while score names
  // each by an option.
  const RunResult dialogue =
      runSegscore({}, "dialogue.xml page.png page.xml page_result.xml\n", dir);
  ASSERT_EQ(dialogue.status, 0) << dialogue.err;
  const std::string dialogueConverted = readFile(dir + "/page.xml_converted");
  // Both runs write the converted file under the same name. Left in place, the dialogue's copy
  // would pass for score's own output in the comparison below.
  std::filesystem::remove(dir + "/page.xml_converted");

  const RunResult score = run({"score", "--image", "page.png", "--gt", "page.xml", "--result",
                               "page_result.xml", "--report", "score.xml"});
  ASSERT_EQ(score.status, 0) << score.err;
  EXPECT_EQ(score.err, "");
  // The region line can be checked by hand: 1 match among 2 ground-truth regions is recall 0.5,
  // among 3 result regions precision 0.333333, and 2 * 0.5 * 0.333333 / 0.833333 gives F1 0.4.
  // Non-text precision is nan because the result holds no non-text region, which leaves nothing to
  // divide by.
  EXPECT_EQ(score.out,
            "regions      F1 0.400000  matched 1  merged 0  split 0  missed 0  of 2 ground-truth "
            "regions\n"
            "             recall 0.500000  precision 0.333333  mean IoU 1.000000\n"
            "  of 2 ground-truth regions: 1 misclassified, 1 matched\n"
            "  of 3 result regions: 1 false detection, 1 misclassified, 1 matched\n"
            "ink text     F1 0.666667  recall 1.000000  precision 0.500000  IoU 0.500000\n"
            "ink non-text F1 0.000000  recall 0.000000  precision nan  IoU 0.000000\n"
            "pixel level  precision 0.666667  recall 1.000000  accuracy 0.666667  F1 0.800000\n"
            "block level  precision 1.000000  recall 0.500000  accuracy 0.500000  F1 0.666667\n"
            "ground truth 2 regions: 1 text and 1 non-text scored, 0 not scored\n"
            "result       3 regions: 3 text and 0 non-text scored, 0 not scored\n");
  // Two empty strings would compare equal on the next line, so the reference must be shown to have
  // content first.
  EXPECT_FALSE(dialogueConverted.empty());
  EXPECT_EQ(readFile(dir + "/page.xml_converted"), dialogueConverted);
  EXPECT_EQ(readFile(dir + "/score.xml"), readFile(dir + "/dialogue.xml"));
}

// A page whose regions' boxes meet in more pairs than --max-shared-pairs allows is refused
// before it is measured, in a line with the count; at the count it is measured.
TEST_F(ScoreCommandTest, APageOfMoreMeetingPairsThanAllowedIsRefused) {
  // The list ends with the option's name, so each copy below is completed by pushing its value.
  const std::vector<std::string> args = {
      "score",    "--image",  "page.png",        "--gt",
      "page.xml", "--result", "page_result.xml", "--max-shared-pairs"};
  std::vector<std::string> over = args, at = args;
  over.push_back("1");
  at.push_back("2");
  const RunResult refused = run(over);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  // The two pairs are t1 with the first result region and i1 with the second. The limit is
  // inclusive: 2 is more than 1 and is refused, while a limit of 2 lets the same page through.
  EXPECT_EQ(refused.err,
            "segscore: error: 2 pairs of a ground-truth and a result region whose bounding boxes "
            "meet: more than --max-shared-pairs allows (1)\n");
  const RunResult measured = run(at);
  EXPECT_EQ(measured.status, 0) << measured.err;
}

TEST_F(ScoreCommandTest, ScoreJsonHoldsTheFiguresAndEveryRegion) {
  // The dataset folder is read-only; the converted ground truth goes elsewhere.
  const std::string data = dir + "/data", elsewhere = dir + "/elsewhere";
  // Only these two folders are made. The folder "new", given to --converted-dir below, does not
  // exist yet, so score has to create it.
  for (const std::string& folder : {data, elsewhere}) std::filesystem::create_directory(folder);
  const PageFiles readOnly = writeMixedPage(data, "page");
  // Without write permission on the folder, an attempt to create the converted file beside the
  // ground truth fails for an ordinary user instead of going unnoticed.
  std::filesystem::permissions(data, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  const RunResult score =
      runSegscore({"score", "--image", readOnly.image, "--gt", readOnly.groundTruth, "--result",
                   readOnly.result, "--json", "-", "--converted-dir", "new"},
                  "", elsewhere);
  // Permission is restored before the first ASSERT, which leaves the test at once on failure.
  // Files in a folder without write permission could not be deleted afterwards.
  std::filesystem::permissions(data, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  ASSERT_EQ(score.status, 0) << score.err;
  EXPECT_TRUE(fileExists(elsewhere + "/new/page.xml_converted"));
  EXPECT_FALSE(fileExists(data + "/page.xml_converted"));

  // The whole standard output is parsed, so a summary line printed beside the JSON would make this
  // throw. ordered_json keeps the keys in the order written, which is what lets the test ask for
  // the first figure by begin().
  const ordered_json json = ordered_json::parse(score.out);
  EXPECT_EQ(json["convertedGroundTruth"], "new/page.xml_converted");
  const ordered_json& figures = json["figures"];
  ASSERT_EQ(figures.size(), 31u);
  EXPECT_EQ(figures.begin().key(), "TPG");
  EXPECT_EQ(figures["TPG"], 200.0);
  EXPECT_EQ(figures["FAText"], 2.0);
  EXPECT_EQ(figures["avgBPRNonText"], 0.0);
  EXPECT_EQ(figures["F1Pixel"], 0.8);

  // The dump pins key names, their order and the number types (ink is an integer, coverage a
  // float). Region i1 shows how two lists differ: the second result region covers it exactly but
  // has the other class, so resultRegions stays empty and coverage 0, while links still records it
  // with IoU 1.
  EXPECT_EQ(json["groundTruthRegions"].dump(),
            R"([{"position":1,"element":"TextRegion","id":"t1","class":"text","status":"scored",)"
            R"("ink":200,"resultRegions":[{"position":1,"sharedInk":200}],"coverage":1.0,)"
            R"("match":"matched","links":[{"position":1,"sharedInk":200,"IoU":1.0}]},)"
            R"({"position":2,"element":"ImageRegion","id":"i1","class":"non-text",)"
            R"("status":"scored","ink":100,"resultRegions":[],"coverage":0.0,)"
            R"("match":"misclassified","links":[{"position":2,"sharedInk":100,"IoU":1.0}]}])");
  const ordered_json& result = json["resultRegions"];
  // Positions in the JSON count from 1 and array indices from 0, so result[2] is the region at
  // position 3, the false detection of the summary.
  ASSERT_EQ(result.size(), 3u);
  EXPECT_EQ(result[0]["groundTruthRegions"].dump(), R"([{"position":1,"sharedInk":200}])");
  EXPECT_EQ(result[0]["falseAlarm"], false);
  EXPECT_EQ(result[2]["falseAlarm"], true);
  EXPECT_EQ(result[2]["ink"], 100);
}

// The names of the files under folder, relative to it, sorted.
std::vector<std::string> filesUnder(const std::string& folder) {
  std::vector<std::string> names;
  // The recursive iterator yields folders as well as files, so a stray empty folder would show in
  // the comparison too. It throws when the folder is missing, which is why callers check for
  // existence where that can happen.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    names.push_back(std::filesystem::relative(entry.path(), folder).string());
  // The iterator's order is unspecified; sorting makes the lists comparable with ==.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(ScoreCommandTest, TheConvertedGroundTruthGoesOnlyWhereTheOutputsGo) {
  // The ground truth's folder is shared: score writes nothing there, whatever it is asked.
  const std::string data = dir + "/data";
  std::filesystem::create_directories(data);
  writeMixedPage(data, "page");
  std::filesystem::create_directories(dir + "/out");
  const std::vector<std::string> dataFiles = filesUnder(data);
  const std::vector<std::string> inputs = {
      "score",         "--image",  "data/page.png",       "--gt",
      "data/page.xml", "--result", "data/page_result.xml"};
  // The rows cover each way to place the conversion. With no report, or a report on standard
  // output, it stays in memory and the report names the original data/page.xml. A report file
  // draws it into that file's folder, and --converted-dir takes precedence over the report's
  // folder. A nullptr skips the check of that output.
  const struct {
    std::vector<std::string> outputs;
    std::vector<std::string> written;  // every file of out/ and conv/ afterwards
    const char* jsonKey;               // what the JSON says of the conversion, when it is asked
    const char* gtXMLName;             // what the report names, when there is one
  } cases[] = {
      {{}, {}, nullptr, nullptr},
      {{"--json", "-"}, {}, R"("convertedGroundTruthInMemory":true)", nullptr},
      {{"--json", "out/page.json", "--overlay", "out/page.png"},
       {"out/page.json", "out/page.png"},
       R"("convertedGroundTruthInMemory":true)",
       nullptr},
      {{"--report", "-"}, {}, nullptr, "data/page.xml"},
      {{"--report", "out/page-report.xml", "--json", "-"},
       {"out/page-report.xml", "out/page.xml_converted"},
       R"("convertedGroundTruth":"out/page.xml_converted")",
       "out/page.xml_converted"},
      {{"--report", "out/page-report.xml", "--converted-dir", "conv"},
       {"conv/page.xml_converted", "out/page-report.xml"},
       nullptr,
       "conv/page.xml_converted"},
  };
  for (const auto& c : cases) {
    std::string name;
    for (const std::string& arg : c.outputs) name += arg + " ";
    SCOPED_TRACE(name);
    // Each row starts from an empty out/ and no conv/, or files of an earlier row would count as
    // written by this one. Since conv/ is not made again, --converted-dir must create it.
    std::filesystem::remove_all(dir + "/out");
    std::filesystem::remove_all(dir + "/conv");
    std::filesystem::create_directories(dir + "/out");
    std::vector<std::string> args = inputs;
    args.insert(args.end(), c.outputs.begin(), c.outputs.end());
    const RunResult score = run(args);
    ASSERT_EQ(score.status, 0) << score.err;
    EXPECT_EQ(filesUnder(data), dataFiles);
    std::vector<std::string> written;
    // Taking conv before out keeps the list in the sorted order the table uses.
    for (const char* folder : {"conv", "out"})
      if (std::filesystem::exists(dir + "/" + folder))
        for (const std::string& file : filesUnder(dir + "/" + folder))
          written.push_back(std::string(folder) + "/" + file);
    EXPECT_EQ(written, c.written);
    // An output's text: standard output for "-", else the file.
    const auto output = [&](const char* option) {
      // The option must be among the row's outputs with its value right after it, since it[1] is
      // read without a check for end(). The table keeps to this: jsonKey is set only in rows with
      // --json, gtXMLName only in rows with --report.
      const auto it = std::find(c.outputs.begin(), c.outputs.end(), option);
      return it[1] == "-" ? score.out : readFile(dir + "/" + it[1]);
    };
    if (c.jsonKey) {
      // Parsing and dumping again removes the layout, so the table's compact fragments match
      // however the JSON was spaced.
      const std::string json = ordered_json::parse(output("--json")).dump();
      EXPECT_NE(json.find(c.jsonKey), std::string::npos) << json;
      // Both possible keys begin with convertedGroundTruth. Equal first and last positions mean
      // the text occurs once, so the JSON cannot state a file and an in-memory conversion
      // together.
      EXPECT_EQ(json.find("convertedGroundTruth"), json.rfind("convertedGroundTruth")) << json;
    }
    if (c.gtXMLName) {
      EXPECT_NE(output("--report").find(std::string("<gtXMLName>") + c.gtXMLName + "</gtXMLName>"),
                std::string::npos);
    }
  }
}

TEST_F(ScoreCommandTest, ScoreJsonWritesNaNAsNull) {
  writeExactPage(dir, "exact");
  const RunResult score = run({"score", "--image", "exact.png", "--gt", "exact.xml", "--result",
                               "exact_result.xml", "--json", "exact.json"});
  ASSERT_EQ(score.status, 0) << score.err;
  const ordered_json json = ordered_json::parse(readFile(dir + "/exact.json"));
  // JSON has no NaN, so an undefined figure has to arrive as null. The F1Pixel of 1 on the next
  // line shows that the evaluation itself went through.
  EXPECT_TRUE(json["figures"]["avgBPRNonText"].is_null());
  EXPECT_EQ(json["figures"]["F1Pixel"], 1.0);
}

TEST_F(ScoreCommandTest, ScoreNamesTheGroundTruthRegionsItDoesNotRead) {
  // Illustrations as GraphicRegion and text inside a table count in no figure; the summary
  // and the JSON say so.
  writeFile(dir + "/other.xml", pageXml({{"TextRegion", "t1", rectPoints(5, 5, 24, 24)},
                                         {"GraphicRegion", "g1", rectPoints(30, 30, 40, 40)},
                                         {"GraphicRegion", "g2", rectPoints(50, 30, 60, 40)}}));
  // Because the JSON goes to a file, the summary still appears on standard output, and one run
  // serves both checks. The two GraphicRegions are reported as one entry with a count.
  const RunResult score = run({"score", "--image", "page.png", "--gt", "other.xml", "--result",
                               "page_result.xml", "--json", "other.json"});
  ASSERT_EQ(score.status, 0) << score.err;
  EXPECT_NE(score.out.find("\nnot read     2 GraphicRegion (PAGE reads only TextRegion and "
                           "ImageRegion by default; --classes page-all reads them)\n"),
            std::string::npos)
      << score.out;
  const ordered_json json = ordered_json::parse(readFile(dir + "/other.json"));
  EXPECT_EQ(json["unreadGroundTruthRegions"].dump(), R"({"GraphicRegion":2})");
}

// An element's name holds what a terminal takes as a command (U+009B, the control sequence
// introducer): the summary shows it escaped, the JSON as it is.
TEST_F(ScoreCommandTest, TheSummaryEscapesControlCharactersOfNames) {
  // The bytes C2 9B are U+009B in UTF-8. The literal is broken after \x9B because a hex escape
  // takes in every hex digit that follows, and would swallow the 2.
  writeFile(dir + "/other.xml", pageXml({{"TextRegion", "t1", rectPoints(5, 5, 24, 24)},
                                         {"p\xC2\x9B"
                                          "2J:TextRegion",
                                          "t2", rectPoints(5, 5, 24, 24)}}));
  const RunResult score = run({"score", "--image", "page.png", "--gt", "other.xml", "--result",
                               "page_result.xml", "--json", "other.json"});
  ASSERT_EQ(score.status, 0) << score.err;
  EXPECT_NE(score.out.find("\nnot read     1 p\\u009b2J:TextRegion (the prefix \"p\\u009b2J\" is "
                           "bound to no PAGE namespace"),
            std::string::npos)
      << score.out;
  EXPECT_EQ(ordered_json::parse(readFile(dir + "/other.json"))["unreadGroundTruthRegions"].dump(),
            "{\"p\xC2\x9B"
            "2J:TextRegion\":1}");
}

TEST_F(ScoreCommandTest, SummaryCountsTheRegionsNotScoredOnEachSide) {
  // Ground truth: the text block, the image block, and an image region on blank paper (no
  // ink). Results: one region; then a scored region of each class beside one oversized, one
  // unlabelled and one without ink.
  writeFile(dir + "/gt.xml", pageXml({{"TextRegion", "t1", rectPoints(5, 5, 40, 30)},
                                      {"ImageRegion", "i1", rectPoints(95, 95, 120, 120)},
                                      {"ImageRegion", "i2", rectPoints(50, 200, 80, 230)}}));
  writeFile(dir + "/one.xml", labelFileXml({{5, 5, 40, 30, 1}}));
  // The last number is the class: 1 is text, 0 non-text, and 7 neither. The first two regions are
  // scored; the page-sized one, the one with class 7 and the one on blank paper make up the 3 not
  // scored.
  writeFile(dir + "/five.xml", labelFileXml({{5, 5, 40, 30, 1},
                                             {95, 95, 120, 120, 0},
                                             {0, 0, 199, 299, 1},
                                             {95, 95, 120, 120, 7},
                                             {50, 200, 80, 230, 0}}));
  const struct {
    const char* result;
    const char* regionLines;
  } cases[] = {
      {"one.xml",
       "ground truth 3 regions: 1 text and 1 non-text scored, 1 not scored\n"
       "result       1 region: 1 text and 0 non-text scored, 0 not scored\n"},
      {"five.xml",
       "ground truth 3 regions: 1 text and 1 non-text scored, 1 not scored\n"
       "result       5 regions: 1 text and 1 non-text scored, 3 not scored\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    const RunResult score =
        run({"score", "--image", "page.png", "--gt", "gt.xml", "--result", c.result});
    ASSERT_EQ(score.status, 0) << score.err;
    // The hyphen in "ground-truth" keeps the earlier lines from matching. Comparing from here to
    // the end also requires these two lines to close the summary.
    const std::size_t start = score.out.find("ground truth ");
    ASSERT_NE(start, std::string::npos) << score.out;
    EXPECT_EQ(score.out.substr(start), c.regionLines);
  }
}

// A result that merges two ground-truth regions, or splits one, finds all the ink: the first
// line gives it away, with region F1 and the merged and split counts.
TEST_F(ScoreCommandTest, TheFirstLineTellsASplitOrMergedResultFromAPerfectOne) {
  cv::Mat picture = blankPage(120, 60);
  // Each block lies inside its own region of apart.xml, and both lie inside the single region of
  // together.xml. All the ink is found whichever file plays which part, so only the region
  // matching can tell the cases apart.
  paintInk(picture, cv::Rect(10, 10, 30, 10));
  paintInk(picture, cv::Rect(10, 35, 30, 10));
  savePage(picture, dir + "/two.png");
  const std::string apart = pageXml({{"TextRegion", "a", rectPoints(5, 5, 45, 25)},
                                     {"TextRegion", "b", rectPoints(5, 30, 45, 50)}});
  const std::string together = pageXml({{"TextRegion", "ab", rectPoints(5, 5, 45, 50)}});
  writeFile(dir + "/apart.xml", apart);
  writeFile(dir + "/together.xml", together);
  // The counts are of ground-truth regions: one result region over both gives merged 2 of 2, and
  // with the files swapped the single region gives split 1 of 1.
  const struct {
    const char *gt, *result, *firstLine;
  } cases[] = {
      {"apart.xml", "together.xml",
       "regions      F1 0.000000  matched 0  merged 2  split 0  missed 0  of 2 ground-truth "
       "regions"},
      {"together.xml", "apart.xml",
       "regions      F1 0.000000  matched 0  merged 0  split 1  missed 0  of 1 ground-truth "
       "regions"},
      {"apart.xml", "apart.xml",
       "regions      F1 1.000000  matched 2  merged 0  split 0  missed 0  of 2 ground-truth "
       "regions"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.gt) + " " + c.result);
    const RunResult score =
        run({"score", "--image", "two.png", "--gt", c.gt, "--result", c.result});
    ASSERT_EQ(score.status, 0) << score.err;
    EXPECT_EQ(score.out.substr(0, score.out.find('\n')), c.firstLine);
    EXPECT_NE(score.out.find("ink text     F1 1.000000"), std::string::npos) << score.out;
  }
}

// An output that cannot be saved is named as the user asked for it: a report, JSON or overlay
// in a missing folder before anything is written, and the converted ground truth with what
// asked for it.
TEST_F(ScoreCommandTest, AnOutputThatCannotBeSavedIsNamedAsAskedFor) {
  // A folder that already bears the converted file's name makes saving fail whatever permissions
  // the user has.
  std::filesystem::create_directories(dir + "/conv/page.xml_converted");
  std::filesystem::create_directories(dir + "/out/page.xml_converted");
  const std::vector<std::string> inputs = {"score",    "--image",  "page.png",       "--gt",
                                           "page.xml", "--result", "page_result.xml"};
  const struct {
    std::vector<std::string> outputs;
    const char* err;
  } cases[] = {
      {{"--report", "nodir/report.xml"},
       "segscore: error: nodir/report.xml: cannot save the report: no folder \"nodir\"\n"},
      {{"--report", "report.xml", "--json", "nodir/page.json"},
       "segscore: error: nodir/page.json: cannot save the JSON: no folder \"nodir\"\n"},
      {{"--overlay", "nodir/page.png"},
       "segscore: error: nodir/page.png: cannot save the overlay: no folder \"nodir\"\n"},
      {{"--converted-dir", "conv"},
       "segscore: error: conv/page.xml_converted: cannot save: Is a directory (the converted "
       "ground truth, asked for by --converted-dir conv)\n"},
      {{"--report", "out/report.xml"},
       "segscore: error: out/page.xml_converted: cannot save: Is a directory (the converted "
       "ground truth, asked for by the location of --report out/report.xml)\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = inputs;
    args.insert(args.end(), c.outputs.begin(), c.outputs.end());
    SCOPED_TRACE(args.back());
    const RunResult score = run(args);
    EXPECT_EQ(score.status, 1);
    EXPECT_EQ(score.out, "");
    EXPECT_EQ(score.err, c.err);
    // This matters in the row that asks for report.xml together with JSON in a missing folder: the
    // report could have been saved, yet must not appear, as the folders are checked before the
    // first output is written.
    EXPECT_FALSE(fileExists(dir + "/report.xml"));
  }
}

}  // namespace

}  // namespace segscore
