// The console dialogue through the real binary: the prompts, word extraction, the end of
// input, failed cycles and the files an evaluation leaves.
#include "cli/test_support.h"
#include "pagegen/page_files.h"
#include "pagegen/page_xml.h"

#include <gtest/gtest.h>

#include <string>

namespace segscore {

namespace {

// The tests compare standard output exactly, so the blank that ends the last three prompts counts.
// The newlines come from ask, which ends every prompt with std::endl.
const std::string kPrompts =
    "Your output xml path:\n"
    "Original image Path: \n"
    "Your groundtruth xml path: \n"
    "Your processed result path: \n";
// A finished cycle is followed by this prompt even when no input is left, because the dialogue
// asks before it finds the end of input.
const std::string kFirstPrompt = "Your output xml path:\n";

// A folder with a small page, its ground truth and a result.
class DialogueTest : public FolderTest {
 protected:
  // The base class goes first, since the files below are placed in dir. Regions and result share
  // their rectangles, and the labels match the types (1 for the text region, 0 for the image), so
  // an evaluation of these files scores 1.
  void SetUp() override {
    FolderTest::SetUp();
    cv::Mat page = blankPage(120, 80);
    paintInk(page, cv::Rect(10, 10, 20, 10));
    paintInk(page, cv::Rect(60, 40, 30, 20));
    savePage(page, dir + "/page.png");
    writeFile(dir + "/gt.xml", pageXml({{"TextRegion", "r1", rectPoints(5, 5, 35, 25)},
                                        {"ImageRegion", "r2", rectPoints(55, 35, 95, 65)}}));
    writeFile(dir + "/result.xml", labelFileXml({{5, 5, 35, 25, 1}, {55, 35, 95, 65, 0}}));
  }

  // An empty argument list starts the dialogue. Running in dir lets the tests answer with bare
  // file names and expect those same names in messages.
  RunResult runDialogue(const std::string& input) { return runSegscore({}, input, dir); }
};

// The second cycle meets the end of input at its first prompt. As no evaluation failed before
// that, the status is 0. The empty line after "done." is the one runDialogue writes after each
// cycle.
TEST_F(DialogueTest, OneCycleWritesPromptsMessagesAndFiles) {
  const RunResult run = runDialogue("report.xml\npage.png\ngt.xml\nresult.xml\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kPrompts + "processing...\ndone.\n\n" + kFirstPrompt);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(fileExists(dir + "/gt.xml_converted"));
  const std::string report = readFile(dir + "/report.xml");
  EXPECT_NE(report.find("<gtXMLName>gt.xml_converted</gtXMLName>"), std::string::npos) << report;
  EXPECT_NE(report.find("<F1Pixel>1.000000</F1Pixel>"), std::string::npos) << report;
}

// Words::next skips lines without words and keeps the surplus words of a line for later prompts.
// The second input also lacks a final newline, so its last path must still be read; the blank
// lines that end the third must not count as answers.
TEST_F(DialogueTest, WordsAreTakenWhereverTheyStand) {
  // Four paths on one line, empty lines and leading blanks all answer the same prompts.
  for (const std::string input : {"report.xml page.png gt.xml result.xml\n",
                                  "\n\n  report.xml\n\t page.png\n\ngt.xml\n result.xml",
                                  "report.xml\tpage.png\n gt.xml   result.xml\n\n\n"}) {
    SCOPED_TRACE(input);
    const RunResult run = runDialogue(input);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kPrompts + "processing...\ndone.\n\n" + kFirstPrompt);
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(DialogueTest, PathWithBlankAnswersTwoPromptsAndInputEndingMidCycleEndsTheProgram) {
  // "my report.xml" gives the report path "my" and the image path "report.xml"; the last
  // word starts a second cycle that the end of input cuts short.
  const RunResult run = runDialogue("my report.xml\npage.png\ngt.xml\nresult.xml\n");
  EXPECT_EQ(run.status, 1);  // the one evaluation failed
  // The left-over "result.xml" answers the first prompt of the second cycle, so the second prompt
  // is written too before the input ends.
  EXPECT_EQ(run.out, kPrompts + "processing...\n\n" + kFirstPrompt + "Original image Path: \n");
  // No hint about blanks follows: "my" looks cut off, but the message names "report.xml", which
  // has an extension and no word after it on its line.
  EXPECT_EQ(run.err, "segscore: error: report.xml: no such file\n");
  EXPECT_FALSE(fileExists(dir + "/my"));
}

TEST_F(DialogueTest, FailedCycleIsReportedAndTheNextCycleRuns) {
  const RunResult run = runDialogue(
      "report.xml page.png missing.xml result.xml\nreport.xml page.png gt.xml result.xml\n");
  EXPECT_EQ(run.status, 1);  // one of the two failed: a script feeding the dialogue learns of it
  EXPECT_EQ(run.out,
            kPrompts + "processing...\n\n" + kPrompts + "processing...\ndone.\n\n" + kFirstPrompt);
  // rfind with position 0 tests for a prefix, which leaves the wording after the file name open.
  // The next check finds the first line break at the very end, so the failure took one line.
  EXPECT_EQ(run.err.rfind("segscore: error: missing.xml: ", 0), 0u) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  EXPECT_TRUE(fileExists(dir + "/report.xml"));
}

// The text "earlier" is no report, so finding it again shows that the failed run neither replaced
// nor emptied the file. One input fails on a result with an unfinished tag after its contours, the
// other on a missing image.
TEST_F(DialogueTest, FailedEvaluationKeepsTheEarlierReport) {
  writeFile(dir + "/report.xml", "earlier");
  writeFile(dir + "/bad.xml", labelFileXml({{5, 5, 35, 25, 1}}) + "<trailing");
  for (const std::string input :
       {"report.xml page.png gt.xml bad.xml\n", "report.xml nothing.png gt.xml result.xml\n"}) {
    SCOPED_TRACE(input);
    const RunResult run = runDialogue(input);
    EXPECT_EQ(run.out, kPrompts + "processing...\n\n" + kFirstPrompt);
    EXPECT_NE(run.err, "");
    EXPECT_EQ(readFile(dir + "/report.xml"), "earlier");
  }
}

// Covers each input and the converted ground truth, which the evaluation itself writes.
// "./page.png" differs in spelling from the image answer "page.png", so comparing the answers as
// strings would not be enough to refuse it.
TEST_F(DialogueTest, ReportPathNamingAnInputIsRefused) {
  const std::string gt = readFile(dir + "/gt.xml");
  for (const std::string reportPath : {"gt.xml", "./page.png", "result.xml", "gt.xml_converted"}) {
    SCOPED_TRACE(reportPath);
    const RunResult run = runDialogue(reportPath + " page.png gt.xml result.xml\n");
    EXPECT_EQ(run.out, kPrompts + "processing...\n\n" + kFirstPrompt);
    EXPECT_EQ(
        run.err.rfind("segscore: error: " + reportPath + ": the report would overwrite the ", 0),
        0u)
        << run.err;
  }
  EXPECT_EQ(readFile(dir + "/gt.xml"), gt);
}

// The file exists but holds no image, so the failure comes from decoding it. That has to happen
// before the converted ground truth is written, or a failed run would leave that file behind.
TEST_F(DialogueTest, UnreadableImageStopsBeforeAnyFileIsWritten) {
  writeFile(dir + "/notimage.png", "not an image");
  const RunResult run = runDialogue("report.xml notimage.png gt.xml result.xml\n");
  EXPECT_EQ(run.err,
            "segscore: error: notimage.png: not an image that can be read, or it has no pixels\n");
  EXPECT_FALSE(fileExists(dir + "/gt.xml_converted"));
  EXPECT_FALSE(fileExists(dir + "/report.xml"));
}

// The second run finds both output files already there and has to replace them, not append to
// them. Equal bytes also require that nothing in the report varies from run to run.
TEST_F(DialogueTest, RepeatedEvaluationGivesTheSameFiles) {
  runDialogue("report.xml page.png gt.xml result.xml\n");
  const std::string converted = readFile(dir + "/gt.xml_converted");
  const std::string report = readFile(dir + "/report.xml");
  const RunResult run = runDialogue("report.xml page.png gt.xml result.xml\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(readFile(dir + "/gt.xml_converted"), converted);
  EXPECT_EQ(readFile(dir + "/report.xml"), report);
}

// A separator is not read as a region, so the run warns but still completes. With no text in the
// ground truth, TPG is 0 and the result's one text region becomes the single false alarm.
TEST_F(DialogueTest, GroundTruthWithoutRegionsGivesAnEmptyConvertedFile) {
  writeFile(dir + "/empty.xml", pageXml({{"SeparatorRegion", "s1", rectPoints(0, 0, 10, 10)}}));
  const RunResult run = runDialogue("report.xml page.png empty.xml result.xml\n");
  EXPECT_EQ(run.err,
            "segscore: warning: empty.xml: no ground-truth region is read; the figures mean "
            "nothing\n");
  EXPECT_EQ(readFile(dir + "/empty.xml_converted"), "<Contours />\n");
  const std::string report = readFile(dir + "/report.xml");
  EXPECT_NE(report.find("<TPG>0.000000</TPG>"), std::string::npos) << report;
  EXPECT_NE(report.find("<FAText>1.000000</FAText>"), std::string::npos) << report;
}

TEST_F(DialogueTest, ResultWhoseLabelsDoNotPairWithItsRegionsIsRefused) {
  writeFile(dir + "/nolabel.xml",
            "<Contours><contour><x0>5</x0><y0>5</y0><x1>35</x1><y1>25</y1></contour>"
            "<contour><x0>5</x0><y0>5</y0><label>1</label></contour></Contours>");
  const RunResult run = runDialogue("report.xml page.png gt.xml nolabel.xml\n");
  EXPECT_EQ(run.err,
            "segscore: error: nolabel.xml: 2 regions but 1 \"label\" elements; every region "
            "needs exactly one\n");
  EXPECT_FALSE(fileExists(dir + "/report.xml"));
}

// A path with a blank is read as two answers; the failure it brings says so where the word it
// names looks cut off, and not where it is a whole file name.
TEST_F(DialogueTest, AFailureFromAPathWithABlankIsExplained) {
  // In the first input "my" answers both the report and the ground-truth prompt, hence the
  // overwrite message; the hint quotes the first "my" with the word after it. In the last,
  // "missing.png" has an extension and "missing.png gt.xml" names no file, so no hint is added.
  const struct {
    const char* input;
    const char* err;
  } cases[] = {
      {"my data/report.xml my data/page.png page.xml result.xml\n",
       "segscore: error: my: the report would overwrite the ground truth (the dialogue reads "
       "words: \"my data/report.xml\" were two answers; for a path with a blank use segscore "
       "score)\n"},
      {"report.xml my page.png gt.xml result.xml\n",
       "segscore: error: my: no such file (the dialogue reads words: \"my page.png\" were two "
       "answers; for a path with a blank use segscore score)\n"},
      {"report.xml missing.png gt.xml result.xml\n",
       "segscore: error: missing.png: no such file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const RunResult run = runDialogue(c.input);
    EXPECT_EQ(run.status, 1);
    // Compares the first line only. Without a line break, npos + 1 wraps to 0 and the empty string
    // is compared, which fails the test.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.err);
  }
}

}  // namespace

}  // namespace segscore
