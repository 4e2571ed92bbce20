// ocrd-segscore-evaluate through the real binary, on a copy of a real OCR-D workspace
// (testdata/ocrd-workspace): what it writes, what it registers in the METS file and how, and
// OCR-D's command-line conventions.
#include "cli/test_support.h"
#include "regionfiles/mets_editor.h"
#include "regionfiles/mets_reader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace segscore {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The two input groups in the order -I wants them, ground truth before result. Both exist in the
// copied workspace, so a run over them needs no set-up of its own.
constexpr char kGt[] = "OCR-D-GT-PAGE";
constexpr char kSeg[] = "OCR-D-SEG-BLOCK-tesseract";

// Splits at newlines and drops them. A newline at the end adds no empty line: "a\nb\n" gives two
// lines, an empty text none.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Gives each test a workspace of its own in a temporary folder, so tests may rewrite its METS and
// PAGE files without touching testdata or each other.
class OcrdProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = makeTempDir();
    ws = dir + "/ws";
    const fs::path data = fs::path(SEGSCORE_SOURCE_DIR) / "testdata";
    fs::copy(data / "ocrd-workspace", ws, fs::copy_options::recursive);
    // This image is taken from the real pages' folder. Without an overwrite option copy_file
    // throws when the target exists, so testdata/ocrd-workspace must not hold the image too.
    fs::copy_file(data / "realpages" / "INPUT_0017.tif", ws + "/OCR-D-IMG/INPUT_0017.tif");
    original = readFile(ws + "/mets.xml");
  }
  void TearDown() override {
    // A test that ended early may leave its child stopped; SIGKILL ends a stopped process as well.
    // The check matters: kill with -1 would signal every process this user may signal.
    if (child > 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    // Comes after the child is reaped, so that nothing still writes into the folder while it is
    // removed.
    fs::remove_all(dir);
  }

  // Runs in the workspace folder, so mets.xml and the groups' files are found by relative paths.
  // The extra arguments follow the fixed ones.
  RunResult evaluate(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"-I", std::string(kGt) + "," + kSeg, "-O", "EVAL"};
    args.insert(args.end(), more.begin(), more.end());
    return runProgram(OCRD_BINARY, args, "", ws);
  }

  std::string mets() { return readFile(ws + "/mets.xml"); }

  // Waits until the child has stopped itself (waitpid reports a stop as it happens, so no
  // clock is read); false when it ended first, and then it is reaped.
  bool stoppedItself() {
    int status = 0;
    // WUNTRACED makes waitpid return for a stop as well as for an end; without it this would wait
    // for a stopped child forever.
    if (::waitpid(child, &status, WUNTRACED) != child) return false;
    if (WIFSTOPPED(status)) return true;
    // The process is reaped and its number may be given to another one, so TearDown must not
    // signal it.
    child = -1;
    return false;
  }

  // The ids of the files the METS file's group EVAL has.
  std::vector<std::string> registered() {
    std::vector<std::string> ids;
    const auto files = metsGroupFiles(mets(), "mets.xml", "EVAL");
    // A METS file without the group yields an empty list, so a test sees a missing group as a
    // failed comparison.
    if (files)
      for (const MetsOutputFile& file : *files) ids.push_back(file.id);
    return ids;
  }

  // The lines of now that are not in the original METS file, which must be in now in order:
  // a change that only adds lines.
  std::vector<std::string> addedLines(const std::string& now) {
    const std::vector<std::string> before = linesOf(original), after = linesOf(now);
    std::vector<std::string> added;
    std::size_t j = 0;
    // Walks both texts once, j being the next original line still to be met. With original A B and
    // now A X B, X is added and j ends at 2. Were B gone, j would stay at 1 and the check below
    // would fail. An added line equal to the next original one is taken for that one.
    for (const std::string& line : after) {
      if (j < before.size() && line == before[j]) {
        ++j;
        continue;
      }
      // The indentation is dropped, so the expected lines need not know how deep the editor nests
      // them.
      added.push_back(line.substr(line.find_first_not_of(' ')));
    }
    EXPECT_EQ(j, before.size()) << "a line of the original METS file is gone or moved";
    return added;
  }

  std::string dir, ws, original;
  // -1 while there is no child to end; a test that reaps its child sets it back.
  pid_t child = -1;
};

TEST_F(OcrdProcessorTest, EvaluatesEveryPageAndRegistersWhatItWrote) {
  const RunResult r = evaluate({"-P", "jobs", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> added = addedLines(mets());
  // Compared in order: the agent, then the file group with its pages in METS order and the summary
  // last, then the pointers. The summary belongs to no page and so has no pointer. The parameter
  // note lists the defaults beside the one value given, its keys in alphabetical order, so a new
  // parameter or a changed default changes this text.
  const std::vector<std::string> expected = {
      "<mets:agent xmlns:ocrd=\"https://ocr-d.de\" TYPE=\"OTHER\" OTHERTYPE=\"SOFTWARE\" "
      "ROLE=\"OTHER\" OTHERROLE=\"evaluation/layout\">",
      "<mets:name>ocrd-segscore-evaluate v" SEGSCORE_VERSION "</mets:name>",
      "<mets:note "
      "ocrd:option=\"input-file-grp\">OCR-D-GT-PAGE,OCR-D-SEG-BLOCK-tesseract</mets:note>",
      "<mets:note ocrd:option=\"output-file-grp\">EVAL</mets:note>",
      "<mets:note ocrd:option=\"parameter\">{\"area\":\"ink\",\"baseline_threshold\":0,"
      "\"baseline_tolerance\":\"auto\",\"classes\":\"\",\"dpi\":0,"
      "\"html\":false,\"image_feature\":\"\",\"jobs\":2,\"level\":\"regions\",\"match_threshold\":"
      "0.5,\"nested\":false,"
      "\"overlays\":false,\"resume\":false,\"strict\":false}</mets:note>",
      "<mets:note ocrd:option=\"page_id\"></mets:note>",
      "</mets:agent>",
      "<mets:fileGrp USE=\"EVAL\">",
      "<mets:file ID=\"EVAL_PHYS_0017\" MIMETYPE=\"application/json\">",
      "<mets:FLocat LOCTYPE=\"OTHER\" OTHERLOCTYPE=\"FILE\" "
      "xlink:href=\"EVAL/EVAL_PHYS_0017.json\"/>",
      "</mets:file>",
      "<mets:file ID=\"EVAL_PHYS_0020\" MIMETYPE=\"application/json\">",
      "<mets:FLocat LOCTYPE=\"OTHER\" OTHERLOCTYPE=\"FILE\" "
      "xlink:href=\"EVAL/EVAL_PHYS_0020.json\"/>",
      "</mets:file>",
      "<mets:file ID=\"EVAL_summary\" MIMETYPE=\"application/json\">",
      "<mets:FLocat LOCTYPE=\"OTHER\" OTHERLOCTYPE=\"FILE\" xlink:href=\"EVAL/summary.json\"/>",
      "</mets:file>",
      "</mets:fileGrp>",
      "<mets:fptr FILEID=\"EVAL_PHYS_0017\"/>",
      "<mets:fptr FILEID=\"EVAL_PHYS_0020\"/>"};
  EXPECT_EQ(added, expected);
  // Reads the result back through the METS reader as well: the added lines must also resolve from
  // page to pointer to file. Only EVAL is asked for, so its file is at index 0.
  const std::vector<MetsPage> pages = parseMetsPages(mets(), "mets.xml", {"EVAL"});
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].files[0], "EVAL/EVAL_PHYS_0020.json");

  // Each page's JSON is segscore score --json of that page but for the names of its files.
  const auto figuresOf = [](json document) {
    // The document is taken by value, so the caller's stays whole, and erasing a name it lacks
    // does nothing.
    for (const char* name :
         {"image", "groundTruth", "result", "convertedGroundTruth", "convertedGroundTruthInMemory"})
      document.erase(name);
    return document;
  };
  // Page 0020's result is numbered 0002: the names in the two groups do not match, so this pairing
  // comes from the page's pointers in the METS file.
  const RunResult score = runSegscore(
      {"score", "--image", "OCR-D-IMG/INPUT_0020.tif", "--gt", "OCR-D-GT-PAGE/PAGE_0020_PAGE.xml",
       "--result", "OCR-D-SEG-BLOCK-tesseract/OCR-D-SEG-BLOCK-tesseract_0002.xml", "--json", "-"},
      "", ws);
  ASSERT_EQ(score.status, 0) << score.err;
  EXPECT_EQ(figuresOf(json::parse(readFile(ws + "/EVAL/EVAL_PHYS_0020.json"))),
            figuresOf(json::parse(score.out)));
  // The document's summary is segscore batch --mets's.
  const RunResult batch = runSegscore(
      {"batch", "--mets", "mets.xml", "--gt-group", kGt, "--result-group", kSeg, "--out", "B"}, "",
      ws);
  ASSERT_EQ(batch.status, 0) << batch.err;
  // Compared byte for byte. The run above was given two jobs and the folder EVAL, this one no job
  // count and the folder B, so neither may show in the summary.
  EXPECT_EQ(readFile(ws + "/EVAL/summary.json"), readFile(ws + "/B/summary.json"));

  // Every line on standard error is a log line of OCR-D's form.
  const std::regex logLine(
      R"(\d\d:\d\d:\d\d\.\d\d\d (INFO|WARNING|ERROR) ocrd-segscore-evaluate - .+)");
  // regex_match has to take the whole line, so one stray message without time and level fails the
  // test.
  for (const std::string& line : linesOf(r.err))
    EXPECT_TRUE(std::regex_match(line, logLine)) << line;
}

TEST_F(OcrdProcessorTest, BaselinesAsScoreScoresThem) {
  const RunResult r = evaluate({"-P", "level", "baselines", "-g", "PHYS_0017"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Here the ground truth is scored against itself, while the processor's run used the
  // segmentation. The figures about the result may therefore differ, and only the ground truth's
  // lines are compared below.
  const RunResult score =
      runSegscore({"score", "--level", "baselines", "--gt", "OCR-D-GT-PAGE/PAGE_0017_PAGE.xml",
                   "--result", "OCR-D-GT-PAGE/PAGE_0017_PAGE.xml", "--json", "-"},
                  "", ws);
  ASSERT_EQ(score.status, 0) << score.err;
  json page = json::parse(readFile(ws + "/EVAL/EVAL_PHYS_0017.json"));
  json alone = json::parse(score.out);
  ASSERT_TRUE(page.contains("baselines")) << page.dump();
  EXPECT_EQ(page["baselines"]["groundTruthLines"], alone["baselines"]["groundTruthLines"]);
  // The summary is registered even when only one page was chosen.
  EXPECT_EQ(registered(), (std::vector<std::string>{"EVAL_PHYS_0017", "EVAL_summary"}));
}

TEST_F(OcrdProcessorTest, AnImageFeatureChoosesTheGroundTruthsAlternativeImage) {
  // Page 0017's ground truth gets a binarized image (here a copy of its image elsewhere).
  fs::create_directories(ws + "/OCR-D-IMG-BIN");
  // Both images have the same pixels, so the figures could not tell which was used; the name in
  // the page's JSON does.
  fs::copy_file(ws + "/OCR-D-IMG/INPUT_0017.tif", ws + "/OCR-D-IMG-BIN/0017.tif");
  const std::string gt = ws + "/OCR-D-GT-PAGE/PAGE_0017_PAGE.xml";
  std::string text = readFile(gt);
  // The position just after the Page start tag's closing bracket, which makes the inserted element
  // Page's first child.
  const std::size_t page = text.find('>', text.find("<pc:Page ")) + 1;
  text.insert(page,
              "<pc:AlternativeImage filename=\"OCR-D-IMG-BIN/0017.tif\" "
              "comments=\"cropped, binarized\"/>");
  writeFile(gt, text);
  const RunResult r = evaluate({"-P", "image_feature", "binarized", "-g", "PHYS_0017"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(json::parse(readFile(ws + "/EVAL/EVAL_PHYS_0017.json"))["image"],
            "./OCR-D-IMG-BIN/0017.tif");
  // The run before registered EVAL, so this one needs --overwrite to get as far as the image.
  // Without it the status would be 1 too, for the existing group, which is why the message is
  // checked as well.
  const RunResult none =
      evaluate({"-P", "image_feature", "deskewed", "-g", "PHYS_0017", "--overwrite"});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("OCR-D-GT-PAGE/PAGE_0017_PAGE.xml: no AlternativeImage of its Page "
                          "has the feature \"deskewed\""),
            std::string::npos)
      << none.err;
}

TEST_F(OcrdProcessorTest, PagesChosenByIdRangeOrExpression) {
  // A single id, a range with both ends included, and an expression after "//": ".*17" fits
  // PHYS_0017 but not PHYS_0020.
  const struct {
    const char* pages;
    std::vector<std::string> registered;
  } cases[] = {
      {"PHYS_0020", {"EVAL_PHYS_0020", "EVAL_summary"}},
      {"PHYS_0017..PHYS_0020", {"EVAL_PHYS_0017", "EVAL_PHYS_0020", "EVAL_summary"}},
      {"//.*17", {"EVAL_PHYS_0017", "EVAL_summary"}},
  };
  // The cases share one workspace and their order counts: the second run leaves both pages' files,
  // so the third shows that page 0020's is removed. The first shows that --overwrite is accepted
  // with no group to replace.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pages);
    const RunResult r = evaluate({"-g", c.pages, "--overwrite"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(registered(), c.registered);
    // A file of the replaced group that the new one lacks is gone too.
    for (const char* page : {"EVAL_PHYS_0017", "EVAL_PHYS_0020"})
      EXPECT_EQ(fs::exists(ws + "/EVAL/" + page + ".json"),
                std::count(c.registered.begin(), c.registered.end(), page) == 1)
          << page;
  }
  // EVAL exists by now and --overwrite is not given, yet the status is 2 and not 1: the unknown id
  // is refused before the existing group.
  const RunResult unknown = evaluate({"-g", "PHYS_0018"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("ERROR ocrd-segscore-evaluate - -g: no page has the id \"PHYS_0018\""),
            std::string::npos)
      << unknown.err;
}

TEST_F(OcrdProcessorTest, AnOutputGroupThatExistsIsReplacedOnlyWithOverwrite) {
  ASSERT_EQ(evaluate().status, 0);
  const std::string once = mets();
  const RunResult again = evaluate();
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("ERROR ocrd-segscore-evaluate - mets.xml: file group \"EVAL\" exists "
                           "already (--overwrite replaces it)"),
            std::string::npos)
      << again.err;
  // The refused run must leave the file byte for byte, without even an agent for the attempt.
  EXPECT_EQ(mets(), once);
  const RunResult replaced = evaluate({"--overwrite"});
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  // One group, its pointers once each; a second agent tells of the second run.
  const std::string now = mets();
  const auto count = [&](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t i = now.find(text); i != std::string::npos; i = now.find(text, i + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<mets:fileGrp USE=\"EVAL\">"), 1u);
  EXPECT_EQ(count("<mets:fptr FILEID=\"EVAL_PHYS_0017\"/>"), 1u);
  // Three runs but two agents: the refused one added none, and replacing the group keeps the agent
  // of the run that first wrote it.
  EXPECT_EQ(count("<mets:name>ocrd-segscore-evaluate"), 2u);
}

TEST_F(OcrdProcessorTest, APageWithoutAFileInAGroupIsSkippedWithAWarning) {
  std::string text = original;
  // Holds the indentation and the newline, so erasing it takes out the whole line. The file itself
  // stays listed in its group; only the page's link to it goes.
  const std::string pointer = "        <mets:fptr FILEID=\"OCR-D-SEG-BLOCK-tesseract_0002\"/>\n";
  ASSERT_NE(text.find(pointer), std::string::npos);
  text.erase(text.find(pointer), pointer.size());
  writeFile(ws + "/mets.xml", text);
  const RunResult r = evaluate();
  // A skipped page is no failure, so the status stays 0.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("WARNING ocrd-segscore-evaluate - page PHYS_0020 has no file in group "
                       "OCR-D-SEG-BLOCK-tesseract: skipped"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(registered(), (std::vector<std::string>{"EVAL_PHYS_0017", "EVAL_summary"}));
}

TEST_F(OcrdProcessorTest, AFailedPageIsNamedAndNotRegistered) {
  // A start tag cut off in the middle, which no XML parser accepts. This result belongs to
  // PHYS_0017, the first page.
  writeFile(ws + "/OCR-D-SEG-BLOCK-tesseract/OCR-D-SEG-BLOCK-tesseract_0001.xml", "<PcGts");
  const RunResult r = evaluate();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ERROR ocrd-segscore-evaluate - page 1 (./OCR-D-IMG/INPUT_0017.tif): "
                       "OCR-D-SEG-BLOCK-tesseract/OCR-D-SEG-BLOCK-tesseract_0001.xml: "),
            std::string::npos)
      << r.err;
  // Despite status 1 the METS file is updated: the page that succeeded and the summary are
  // registered.
  EXPECT_EQ(registered(), (std::vector<std::string>{"EVAL_PHYS_0020", "EVAL_summary"}));
}

TEST_F(OcrdProcessorTest, AnInterruptedOrKilledRunLeavesTheMetsFileAsItWas) {
  // SIGINT as page 2 is taken: the run finishes the page, writes its summaries marked
  // incomplete and exits with 130, leaving the METS file alone; SIGKILL there ends it at once.
  for (const int signal : {SIGINT, SIGKILL}) {
    SCOPED_TRACE(signal);
    child = ::fork();
    ASSERT_GE(child, 0);
    // The variable is set in the child alone, so later runs do not stop. With one job, page 1 is
    // finished before the stop. The child leaves through _exit when something fails, so that it
    // neither runs the test program's exit handlers nor flushes its copied buffers.
    if (child == 0) {
      ::setenv("SEGSCORE_TEST_STOP_BEFORE_PAGE", "2", 1);
      if (::chdir(ws.c_str()) != 0) ::_exit(127);
      const std::string groups = std::string(kGt) + "," + kSeg;
      ::execl(OCRD_BINARY, OCRD_BINARY, "-I", groups.c_str(), "-O", "EVAL", "-P", "jobs", "1", "-l",
              "OFF", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ASSERT_TRUE(stoppedItself()) << "the run ended before it stopped itself";
    // The signal goes to the main thread, whose id is the process's. It is sent before SIGCONT: a
    // stopped process keeps SIGINT pending and meets it on waking, while after SIGCONT it might
    // finish first. SIGKILL needs no waking.
    ASSERT_EQ(::tgkill(child, child, signal), 0);
    ::kill(child, SIGCONT);
    int status = 0;
    ::waitpid(child, &status, 0);
    child = -1;
    // 130 is 128 plus SIGINT's number, 2, the shell's convention. After SIGKILL the process has no
    // exit code to check.
    if (signal == SIGINT) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
    }
    EXPECT_EQ(mets(), original);
  }
  // Needs no --overwrite although the ended runs left files in EVAL's folder: what counts is the
  // group in the METS file, and neither run registered it.
  const RunResult resumed = evaluate({"-P", "resume", "true"});
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(registered(),
            (std::vector<std::string>{"EVAL_PHYS_0017", "EVAL_PHYS_0020", "EVAL_summary"}));
}

TEST_F(OcrdProcessorTest, TheCommandLineFollowsOcrdsConventions) {
  // No argument and -h print the same help and differ in status alone, 1 against 0.
  const RunResult none = runProgram(OCRD_BINARY, {}, "", ws);
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out.rfind("Usage: ocrd-segscore-evaluate [OPTIONS]", 0), 0u) << none.out;
  const RunResult help = runProgram(OCRD_BINARY, {"-h"}, "", ws);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, none.out);
  EXPECT_NE(help.out.find("  \"level\" [string - \"regions\"]\n"), std::string::npos) << help.out;
  const RunResult version = runProgram(OCRD_BINARY, {"--version"}, "", ws);
  EXPECT_EQ(version.out, "Version " SEGSCORE_VERSION ", ocrd-segscore-evaluate\n");
  // Holds the description built into the program against the file in the source tree, so a change
  // to one without the other fails here.
  const json tool = json::parse(readFile(std::string(SEGSCORE_SOURCE_DIR) + "/ocrd-tool.json"));
  EXPECT_EQ(tool["version"], SEGSCORE_VERSION);
  EXPECT_EQ(json::parse(runProgram(OCRD_BINARY, {"-J"}, "", ws).out),
            tool["tools"]["ocrd-segscore-evaluate"]);
  std::string folder = runProgram(OCRD_BINARY, {"-D"}, "", ws).out;
  // Takes off the newline that ends the printed folder, which would otherwise become part of the
  // path.
  folder.pop_back();
  EXPECT_EQ(json::parse(readFile(folder + "/ocrd-tool.json")), tool);

  // Groups A and B are not in the workspace, yet the second and third cases complain of the output
  // group and the parameter: the command line is checked before the groups are looked up. Only the
  // last case gets as far as the METS file.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } refused[] = {
      {{"-I", "OCR-D-GT-PAGE", "-O", "EVAL"},
       "-I: expected GT,RESULT or GT,RESULT,IMAGES, got \"OCR-D-GT-PAGE\""},
      {{"-I", "A,B", "-O", "X,Y"}, "-O: expected one file group, got \"X,Y\""},
      {{"-I", "A,B", "-O", "X", "-P", "level", "blocks"},
       "parameter \"level\": \"blocks\" is not one of "
       "[\"regions\",\"lines\",\"words\",\"baselines\"]"},
      {{"-I", "A,B", "-O", "X"}, "mets.xml: no fileGrp USE=\"A\""},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.message);
    const RunResult r = runProgram(OCRD_BINARY, c.args, "", ws);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(std::string("ERROR ocrd-segscore-evaluate - ") + c.message),
              std::string::npos)
        << r.err;
  }
  EXPECT_EQ(mets(), original);
}

}  // namespace

}  // namespace segscore
