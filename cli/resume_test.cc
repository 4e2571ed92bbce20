// Interrupted batches through the real binary: killed, stopped by SIGINT or SIGTERM, stopped at
// once by a second signal, then resumed, always to the summaries of one uninterrupted run.
//
// A test catches a page in flight without racing the run: SEGSCORE_TEST_STOP_BEFORE_PAGE makes
// the process stop itself (SIGSTOP) as it takes that page. The test waits until the process is
// stopped, sends the signal under test to the thread that runs the pages (--jobs 1: the main
// thread) and lets the process go on (SIGCONT); a signal pending on a thread is handled as the
// thread resumes, before the page's work, however fast or slow the machine is.
#include "cli/batch_command.h"
#include "cli/test_support.h"
#include "dataset/batch_journal.h"
#include "dataset/list_digest.h"
#include "dataset/page_list.h"
#include "evaluation/page_evaluation.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace segscore {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// text without its warning lines (the generated results' overlapping regions, say).
std::string withoutWarnings(const std::string& text) {
  std::string kept;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("segscore: warning: ", 0) != 0) kept += line + "\n";
  return kept;
}

class ResumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = makeTempDir();
    const std::string tool =
        (fs::path(SEGSCORE_BINARY).parent_path() / "segscore_make_dataset").string();
    const std::string command = "'" + tool + "' '" + dir +
                                "/data' --pages 4 --width 1240 --height 1754 --regions 40 "
                                ">/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const RunResult whole = runSegscore({"batch", "data/list.tsv", "--out", "whole"}, "", dir);
    ASSERT_EQ(whole.status, 0) << whole.err;
  }
  void TearDown() override {
    if (child > 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    fs::remove_all(dir);
  }

  // Starts segscore with args in dir, its output going to dir/.stdout and dir/.stderr; with
  // stopBeforePage, the process stops itself as it takes that page.
  void start(const std::vector<std::string>& args, int stopBeforePage = 0) {
    child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::chdir(dir.c_str()) != 0) ::_exit(127);
      if (stopBeforePage > 0)
        ::setenv("SEGSCORE_TEST_STOP_BEFORE_PAGE", std::to_string(stopBeforePage).c_str(), 1);
      const int in = ::open("/dev/null", O_RDONLY);
      const int out = ::open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      std::vector<char*> argv{const_cast<char*>(SEGSCORE_BINARY)};
      for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      ::execv(SEGSCORE_BINARY, argv.data());
      ::_exit(127);
    }
  }

  // The child's wait status once it has ended; -1 when it has not within a minute (and
  // TearDown ends it).
  int finish() {
    int status = -1;
    if (!waitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; })) {
      ADD_FAILURE() << "segscore is still running";
      return -1;
    }
    child = -1;
    return status;
  }

  // Waits (a minute at most, so that a fault fails rather than hangs) until done() holds.
  static bool waitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // "0002-p0002.xml" for page 2.
  static std::string reportName(int page) {
    return "000" + std::to_string(page) + "-p000" + std::to_string(page) + ".xml";
  }

  // Waits until the process started with stopBeforePage has stopped itself there: that page
  // is taken and its report not written.
  void waitUntilStoppedBefore(const std::string& out, int page) {
    ASSERT_TRUE(waitFor([&] {
      std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
      std::string pid, name, state;
      stat >> pid >> name >> state;
      return state == "T";
    }));
    ASSERT_FALSE(fs::exists(dir + "/" + out + "/" + reportName(page)));
  }

  // Sends signal to the process's main thread, which runs the pages with --jobs 1.
  void signalMainThread(int signal) { ASSERT_EQ(::tgkill(child, child, signal), 0); }

  // The positions of the pages in the journal's complete lines.
  std::set<int> journalPages(const std::string& path) {
    std::set<int> pages;
    std::istringstream lines(readFile(dir + "/" + path));
    std::string line;
    for (std::getline(lines, line); std::getline(lines, line) && !lines.eof();)
      pages.insert(ordered_json::parse(line)["position"].get<int>());
    return pages;
  }

  bool sameSummariesAsOneRun(const std::string& out) {
    return readFile(dir + "/" + out + "/summary.csv") == readFile(dir + "/whole/summary.csv") &&
           readFile(dir + "/" + out + "/summary.json") == readFile(dir + "/whole/summary.json");
  }

  // The inode of each page's report in out (0 when there is none): a report written again is
  // a new file, renamed into place.
  std::vector<ino_t> reportInodes(const std::string& out) {
    std::vector<ino_t> inodes;
    for (int i = 1; i <= kPages; ++i) {
      struct stat status;
      const std::string report = dir + "/" + out + "/" + reportName(i);
      inodes.push_back(::stat(report.c_str(), &status) == 0 ? status.st_ino : 0);
    }
    return inodes;
  }

  static constexpr int kPages = 4;
  std::string dir;
  pid_t child = -1;
};

TEST_F(ResumeTest, AKilledRunResumesToTheSummariesOfOneRun) {
  // Killed as page 3 is taken: pages 1 and 2 done or in flight, in whichever order the two
  // workers took them, pages 3 and 4 not done.
  start({"batch", "data/list.tsv", "--out", "out", "--jobs", "2"}, 3);
  waitUntilStoppedBefore("out", 3);
  ::kill(child, SIGKILL);
  const int status = finish();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(fileExists(dir + "/out/summary.csv"));
  const std::set<int> done = journalPages("out/journal.jsonl");
  ASSERT_LT(done.size(), static_cast<std::size_t>(kPages));
  // A write cut short by the kill leaves the last line torn.
  std::ofstream(dir + "/out/journal.jsonl", std::ios::app) << "{\"position\": 3, \"ima";
  const std::vector<ino_t> before = reportInodes("out");

  const RunResult resumed =
      runSegscore({"batch", "data/list.tsv", "--out", "out", "--resume"}, "", dir);
  EXPECT_EQ(resumed.status, 0) << resumed.err;
  // After the table of the dataset's figures, the line of the summaries.
  EXPECT_EQ(resumed.out.substr(resumed.out.rfind('\n', resumed.out.size() - 2) + 1),
            "4 of 4 pages evaluated; summaries in out/summary.csv and "
            "out/summary.json\n");
  EXPECT_TRUE(sameSummariesAsOneRun("out"));
  const std::vector<ino_t> after = reportInodes("out");
  for (int i = 1; i <= kPages; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(after[i - 1], 0u);
    // Only the pages the journal lacked were evaluated again.
    EXPECT_EQ(after[i - 1] == before[i - 1], done.count(i) == 1);
  }
  // The resumed journal holds each page once, so a second resume has nothing to do.
  EXPECT_EQ(journalPages("out/journal.jsonl").size(), static_cast<std::size_t>(kPages));
  ASSERT_EQ(runSegscore({"batch", "data/list.tsv", "--out", "out", "--resume"}, "", dir).status, 0);
  EXPECT_EQ(reportInodes("out"), after);
  EXPECT_TRUE(sameSummariesAsOneRun("out"));
}

TEST_F(ResumeTest, ASignalFinishesThePageInFlightAndWritesIncompleteSummaries) {
  const struct {
    int signal;
    int exitStatus;
    const char* name;
  } cases[] = {{SIGINT, 130, "SIGINT"}, {SIGTERM, 143, "SIGTERM"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = std::string("out-") + c.name;
    start({"batch", "data/list.tsv", "--out", out, "--jobs", "1"}, 2);
    waitUntilStoppedBefore(out, 2);
    signalMainThread(c.signal);
    ::kill(child, SIGCONT);
    const int status = finish();  // the page in flight finishes; no other is begun
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exitStatus);
    EXPECT_EQ(withoutWarnings(readFile(dir + "/.stderr")),
              "segscore: interrupted: finishing the pages in flight, then writing the summaries "
              "(interrupt again to stop at once)\n"
              "segscore: error: interrupted by " +
                  std::string(c.name) +
                  " after 2 of 4 pages: the summaries are marked incomplete; --resume evaluates "
                  "the rest\n");
    const ordered_json summary = ordered_json::parse(readFile(dir + "/" + out + "/summary.json"));
    EXPECT_EQ(summary["incomplete"], true);
    EXPECT_EQ(summary["listPages"], kPages);
    ASSERT_EQ(summary["pages"].size(), 2u);
    EXPECT_EQ(summary["pages"][1]["position"], 2);
    EXPECT_EQ(summary["pages"][1].count("error"), 0u);
    const std::string csv = readFile(dir + "/" + out + "/summary.csv");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3);

    // A merge takes no incomplete summary for a whole one.
    const RunResult merge = runSegscore({"merge", out + "/summary.json", "--out", "m"}, "", dir);
    EXPECT_EQ(merge.status, 2);
    EXPECT_EQ(merge.err, "segscore: error: merge: " + out +
                             "/summary.json: the summary of an interrupted run (\"incomplete\"); "
                             "finish it with segscore batch --resume first\n");

    const RunResult resumed =
        runSegscore({"batch", "data/list.tsv", "--out", out, "--resume"}, "", dir);
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_TRUE(sameSummariesAsOneRun(out));
  }
}

TEST_F(ResumeTest, ASecondSignalStopsAtOnce) {
  // Both signals are pending on the thread that runs the pages when it resumes, and are
  // handled before it goes on: whichever is handled first asks the run to stop, the other
  // ends the process, so page 2 never finishes.
  start({"batch", "data/list.tsv", "--out", "out", "--jobs", "1"}, 2);
  waitUntilStoppedBefore("out", 2);
  signalMainThread(SIGINT);
  signalMainThread(SIGTERM);
  ::kill(child, SIGCONT);
  const int status = finish();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGTERM) << WTERMSIG(status);
  EXPECT_FALSE(fs::exists(dir + "/out/summary.csv"));
  EXPECT_FALSE(fs::exists(dir + "/out/summary.json"));
  EXPECT_EQ(journalPages("out/journal.jsonl"), std::set<int>{1});
  for (const auto& entry : fs::recursive_directory_iterator(dir + "/out"))
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();

  const RunResult resumed =
      runSegscore({"batch", "data/list.tsv", "--out", "out", "--resume"}, "", dir);
  EXPECT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_TRUE(sameSummariesAsOneRun("out"));
}

// A running batch holds its output folder for as long as it runs, against any other
// process: a second run into it is refused while the first is in the middle of a page, and
// the first finishes as if alone.
TEST_F(ResumeTest, ARunningBatchHoldsItsFolderAgainstASecondRun) {
  start({"batch", "data/list.tsv", "--out", "out", "--jobs", "1"}, 2);
  waitUntilStoppedBefore("out", 2);
  const RunResult second = runSegscore({"batch", "data/list.tsv", "--out", "out"}, "", dir);
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.err,
            "segscore: error: out: another run is writing its summary here (locked by "
            "out/.summary.lock)\n");
  ::kill(child, SIGCONT);
  const int status = finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << readFile(dir + "/.stderr");
  EXPECT_TRUE(sameSummariesAsOneRun("out"));
}

TEST_F(ResumeTest, AResumeEvaluatesAgainThePagesWhoseFilesChanged) {
  ASSERT_EQ(runSegscore({"batch", "data/list.tsv", "--out", "out"}, "", dir).status, 0);
  const std::vector<ino_t> before = reportInodes("out");
  // Page 2's result changes (a region moves), page 4 loses its report.
  std::string result = readFile(dir + "/data/results/p0002.xml");
  result.replace(result.find("<x0>"), 4, "<x0>1");
  writeFile(dir + "/data/results/p0002.xml", result);
  fs::remove(dir + "/out/" + reportName(4));

  const RunResult resumed =
      runSegscore({"batch", "data/list.tsv", "--out", "out", "--resume"}, "", dir);
  EXPECT_EQ(resumed.status, 0) << resumed.err;
  const std::vector<ino_t> after = reportInodes("out");
  for (int i = 0; i < kPages; ++i) {
    SCOPED_TRACE(i + 1);
    // Page 4's report was removed, so its new file may be given the inode it had: that it is
    // there again is what shows it was written.
    if (i == 3)
      EXPECT_NE(after[i], 0u);
    else
      EXPECT_EQ(after[i] == before[i], i != 1);
  }
  ASSERT_EQ(runSegscore({"batch", "data/list.tsv", "--out", "fresh"}, "", dir).status, 0);
  EXPECT_EQ(readFile(dir + "/out/summary.csv"), readFile(dir + "/fresh/summary.csv"));
  EXPECT_EQ(readFile(dir + "/out/summary.json"), readFile(dir + "/fresh/summary.json"));
  EXPECT_NE(readFile(dir + "/out/summary.csv"), readFile(dir + "/whole/summary.csv"));
}

TEST_F(ResumeTest, AResumeRefusesTheJournalOfAnotherList) {
  // The same pages in another order: another list of the same length.
  std::string swapped;
  for (const int page : {2, 1, 3, 4}) {
    const std::string stem = "p000" + std::to_string(page);
    swapped += "images/" + stem + ".png\tgt/" + stem + ".xml\tresults/" + stem + ".xml\n";
  }
  writeFile(dir + "/data/other.tsv", swapped);
  const std::string journal = readFile(dir + "/whole/journal.jsonl");
  const RunResult resumed =
      runSegscore({"batch", "data/other.tsv", "--out", "whole", "--resume"}, "", dir);
  EXPECT_EQ(resumed.status, 2);
  const std::string digest =
      ordered_json::parse(readFile(dir + "/whole/summary.json"))["listDigest"];
  const std::string other = listDigest(readPageList(dir + "/data/other.tsv"));
  EXPECT_EQ(resumed.err,
            "segscore: error: whole/journal.jsonl: the journal of another list (list "
            "digest " +
                digest + ", not " + other + "); without --resume the run starts afresh\n");
  EXPECT_EQ(readFile(dir + "/whole/journal.jsonl"), journal);
  // --resume=rescore evaluates again the pages of other settings only: a journal of another
  // list (or a line that is not a journal's) is refused all the same, the folder untouched.
  const std::vector<ino_t> reports = reportInodes("whole");
  const RunResult rescored =
      runSegscore({"batch", "data/other.tsv", "--out", "whole", "--resume=rescore"}, "", dir);
  EXPECT_EQ(rescored.status, 2);
  EXPECT_EQ(rescored.err, resumed.err);
  EXPECT_EQ(readFile(dir + "/whole/journal.jsonl"), journal);
  EXPECT_EQ(reportInodes("whole"), reports);
  writeFile(dir + "/whole/journal.jsonl", journal + "not a journal line\n");
  const RunResult torn =
      runSegscore({"batch", "data/list.tsv", "--out", "whole", "--resume=rescore"}, "", dir);
  EXPECT_EQ(torn.status, 2);
  EXPECT_EQ(reportInodes("whole"), reports);
  writeFile(dir + "/whole/journal.jsonl", journal);

  // A list file with a byte-order mark and Windows line ends is the same list.
  std::string list = "\xEF\xBB\xBF";
  for (char c : readFile(dir + "/data/list.tsv"))
    list += c == '\n' ? std::string("\r\n") : std::string(1, c);
  writeFile(dir + "/data/bom.tsv", list);
  const std::vector<ino_t> before = reportInodes("whole");
  const RunResult bom =
      runSegscore({"batch", "data/bom.tsv", "--out", "whole", "--resume"}, "", dir);
  EXPECT_EQ(bom.status, 0) << bom.err;
  EXPECT_EQ(reportInodes("whole"), before);
}

}  // namespace

}  // namespace segscore

namespace segscore {

namespace {

// Resumed runs of a small generated dataset: what a journal's rows were made with, what
// changed since, and the pictures of a resumed run.
class ResumedRunTest : public FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    const std::string tool =
        (fs::path(SEGSCORE_BINARY).parent_path() / "segscore_make_dataset").string();
    const std::string command = "'" + tool + "' '" + dir +
                                "/data' --pages 5 --width 300 --height 400 --regions 8 "
                                "--jobs 2 >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  RunResult batch(const std::string& out, const std::vector<std::string>& options) {
    std::vector<std::string> args = {"batch", "data/list.tsv", "--out", out, "--jobs", "2"};
    args.insert(args.end(), options.begin(), options.end());
    return runSegscore(args, "", dir);
  }

  // The inode of each page's file in out with the ending (0 when there is none): a file
  // written again is a new file, renamed into place.
  std::vector<ino_t> inodes(const std::string& out, const std::string& ending = ".xml") {
    std::vector<ino_t> found;
    for (int i = 1; i <= 5; ++i) {
      struct stat status;
      const std::string path =
          dir + "/" + out + "/000" + std::to_string(i) + "-p000" + std::to_string(i) + ending;
      found.push_back(::stat(path.c_str(), &status) == 0 ? status.st_ino : 0);
    }
    return found;
  }

  bool sameSummaries(const std::string& out, const std::string& other) {
    for (const char* name : {"/summary.csv", "/summary.json", "/dataset.csv"})
      if (readFile(dir + "/" + out + name) != readFile(dir + "/" + other + name)) return false;
    return true;
  }
};

// Each setting a page's row depends on: a resume with another is refused naming it, and
// nothing is written; --resume=rescore evaluates every page again into the summaries of a
// fresh run with it, and a later --resume keeps them all.
TEST_F(ResumedRunTest, ARunWithOtherSettingsIsRefusedOrRescored) {
  writeFile(dir + "/out.rules", "ImageRegion=out\n");
  writeFile(dir + "/text.rules", "# the default, said in a file\nTextRegion=text\n");
  const struct {
    std::vector<std::string> options;
    std::string difference;
  } cases[] = {
      {{"--classes", "ImageRegion=out"},
       "with other class rules than this run (the defaults, not \"text: TextBlock, TextRegion, "
       "ocr_par; non-text: Illustration, ocr_image, ocr_linedrawing, ocr_photo; left out: "
       "ImageRegion and every other kind\")"},
      // Rules given are named in the summaries, even when they are the defaults.
      {{"--classes-file", "text.rules"},
       "with other class rules than this run (the defaults, not \"text: TextBlock, TextRegion, "
       "ocr_par; non-text: Illustration, ImageRegion, ocr_image, ocr_linedrawing, ocr_photo; "
       "left out: every other kind\")"},
      {{"--nested"}, "without --nested, unlike this run"},
      {{"--strict"}, "without --strict, unlike this run"},
      {{"--dpi", "300"}, "with another --dpi than this run (each image's own, not 300)"},
      {{"--max-pixels", "200000"},
       "with another --max-pixels than this run (250000000, not 200000)"},
      {{"--match-threshold", "0.75"},
       "with another --match-threshold than this run (0.5, not 0.75)"},
      {{"--area", "outline"}, "with another --area than this run (\"ink\", not \"outline\")"},
      // A page's figures may depend on the pair limit (a page over it fails), and the
      // overlays of one folder are of one width.
      {{"--max-shared-pairs", "1000"},
       "with another --max-shared-pairs than this run (" + std::to_string(kDefaultMaxSharedPairs) +
           ", not 1000)"},
      {{"--overlays", "--overlay-width", "500"},
       "with another --overlay-width than this run (2000, not 500)"},
  };
  ASSERT_EQ(batch("first", {}).status, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options[0]);
    const std::string out = "out" + c.options[0];
    fs::remove_all(dir + "/" + out);
    fs::copy(dir + "/first", dir + "/" + out, fs::copy_options::recursive);
    const std::string journal = readFile(dir + "/" + out + "/journal.jsonl");
    const std::vector<ino_t> before = inodes(out);
    std::vector<std::string> resume = c.options;
    resume.push_back("--resume");
    const RunResult refused = batch(out, resume);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "segscore: error: " + out + "/journal.jsonl: evaluated " + c.difference +
                               "; --resume=rescore evaluates every page again\n");
    EXPECT_EQ(readFile(dir + "/" + out + "/journal.jsonl"), journal);
    EXPECT_EQ(inodes(out), before);
    EXPECT_TRUE(sameSummaries(out, "first"));

    resume.back() = "--resume=rescore";
    const RunResult rescored = batch(out, resume);
    // With --strict, the pages whose generated results overlap fail (the warning is an error),
    // in every run alike, and write no report: the summaries tell the rescore.
    const bool strict = c.options[0] == "--strict";
    ASSERT_EQ(rescored.status, strict ? 1 : 0) << rescored.err;
    const std::vector<ino_t> after = inodes(out);
    for (int i = 0; i < 5 && !strict; ++i) EXPECT_NE(after[i], before[i]) << "page " << i + 1;
    ASSERT_EQ(batch("fresh" + c.options[0], c.options).status, strict ? 1 : 0);
    EXPECT_TRUE(sameSummaries(out, "fresh" + c.options[0]));
    // The journal now holds the rows of these settings: a resume with them keeps every page
    // (and evaluates the failed ones again).
    resume.back() = "--resume";
    ASSERT_EQ(batch(out, resume).status, strict ? 1 : 0);
    EXPECT_EQ(inodes(out), after);
  }

  // The same rules however they are given are the same settings.
  ASSERT_EQ(batch("rules", {"--classes", "ImageRegion=out"}).status, 0);
  const std::vector<ino_t> before = inodes("rules");
  const RunResult sameRules = batch("rules", {"--classes-file", "out.rules", "--resume"});
  EXPECT_EQ(sameRules.status, 0) << sameRules.err;
  EXPECT_EQ(inodes("rules"), before);

  // A journal of another version of the tool is another run's, and so is one that records no
  // settings.
  std::string journal = readFile(dir + "/first/journal.jsonl");
  const std::string version = std::string("\"version\":\"") + SEGSCORE_VERSION + "\"";
  ASSERT_NE(journal.find(version), std::string::npos);
  writeFile(dir + "/first/journal.jsonl",
            std::regex_replace(journal, std::regex(version), "\"version\":\"0.9\""));
  EXPECT_EQ(batch("first", {"--resume"}).err,
            std::string("segscore: error: first/journal.jsonl: evaluated with another segscore "
                        "version than this run (\"0.9\", not \"") +
                SEGSCORE_VERSION + "\"); --resume=rescore evaluates every page again\n");
  writeFile(dir + "/first/journal.jsonl",
            std::regex_replace(journal, std::regex(",\"settings\":\\{[^}]*\\}"), ""));
  EXPECT_EQ(batch("first", {"--resume"}).err,
            "segscore: error: first/journal.jsonl: evaluated without a record of its settings (the "
            "journal of an earlier segscore); --resume=rescore evaluates every page again\n");
  EXPECT_EQ(batch("first", {"--resume=rescore"}).status, 0);
  EXPECT_EQ(batch("first", {"--resume=again"}).err,
            "segscore: error: --resume: \"again\" is no value it takes: --resume alone, or "
            "--resume=rescore (see segscore batch --help)\n");
}

// Every option of batch is recorded in the journal's settings, or declared not to change an
// output: an option added to the command line without either fails here, so that a resume
// cannot keep pages evaluated otherwise than the run it finishes.
TEST(BatchJournalSettings, EveryOptionOfBatchIsRecordedOrChangesNoOutput) {
  const std::string dir = makeTempDir();
  const RunResult help = runSegscore({"batch", "--help"}, "", dir);
  fs::remove_all(dir);
  ASSERT_EQ(help.status, 0);
  std::set<std::string> known;
  for (const std::string& option : journalledOptions()) known.insert(option);
  for (std::size_t i = 0; i < kUnjournalledBatchOptionCount; ++i)
    EXPECT_TRUE(known.insert(kUnjournalledBatchOptions[i].name).second)
        << kUnjournalledBatchOptions[i].name << " is both recorded and declared unrecorded";
  // "  --jobs INT:N >= 1  ...", "  -h,--help  ...", "  list TEXT  ...": an option's first line.
  static const std::regex line("^  (?:-[A-Za-z],)?(--[a-z-]+|[a-z]+)( .*)?$");
  std::istringstream lines(help.out);
  int options = 0;
  for (std::string text; std::getline(lines, text);) {
    std::smatch match;
    if (!std::regex_match(text, match, line)) continue;
    ++options;
    EXPECT_TRUE(known.count(match[1])) << match[1] << " is neither recorded in the journal nor "
                                       << "declared to change no output (batch_command.h)";
  }
  EXPECT_GT(options, 20);
}

// A page whose image changed is evaluated again, the image the list names and the image a
// ground truth names alike; the other pages are kept.
TEST_F(ResumedRunTest, APageWhoseImageChangedIsEvaluatedAgain) {
  fs::create_directories(dir + "/data/named");
  for (int i = 1; i <= 5; ++i) {
    const std::string stem = "p000" + std::to_string(i);
    writeFile(dir + "/data/named/" + stem + ".xml",
              std::regex_replace(readFile(dir + "/data/gt/" + stem + ".xml"),
                                 std::regex("imageFilename=\"" + stem),
                                 "imageFilename=\"../images/" + stem));
  }
  const struct {
    const char* name;
    std::vector<std::string> pages;  // how the batch is given its pages
  } cases[] = {
      {"named by the list", {"data/list.tsv"}},
      {"named by the ground truth", {"--gt", "data/named", "--results", "data/results"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = [&](const std::string& out, const std::vector<std::string>& options) {
      std::vector<std::string> args = {"batch"};
      args.insert(args.end(), c.pages.begin(), c.pages.end());
      args.insert(args.end(), {"--out", out});
      args.insert(args.end(), options.begin(), options.end());
      return runSegscore(args, "", dir);
    };
    const std::string image = readFile(dir + "/data/images/p0002.png");
    ASSERT_EQ(run("out", {}).status, 0);
    const std::vector<ino_t> before = inodes("out");
    // Page 2's image becomes page 3's, with a later modification time (set, not waited for:
    // a file system's clock may be coarser than the time between two writes).
    const std::string image2 = dir + "/data/images/p0002.png";
    const fs::file_time_type written = fs::last_write_time(image2);
    fs::copy_file(dir + "/data/images/p0003.png", image2, fs::copy_options::overwrite_existing);
    fs::last_write_time(image2, written + std::chrono::seconds(1));
    const RunResult resumed = run("out", {"--resume"});
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    const std::vector<ino_t> after = inodes("out");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(after[i] == before[i], i != 1) << "page " << i + 1;
    ASSERT_EQ(run("fresh", {}).status, 0);
    EXPECT_TRUE(sameSummaries("out", "fresh"));
    writeFile(dir + "/data/images/p0002.png", image);
    fs::remove_all(dir + "/out");
    fs::remove_all(dir + "/fresh");
  }
}

// The pictures of a resumed run are those of one run: each page's page of HTML links to its
// neighbours in the list, whichever pages were evaluated again, and a resume that asks for
// pictures the first run did not make evaluates the pages without them again.
TEST_F(ResumedRunTest, AResumedRunWritesThePicturesOfOneRun) {
  ASSERT_EQ(batch("whole", {"--html"}).status, 0);
  fs::copy(dir + "/whole", dir + "/resumed", fs::copy_options::recursive);
  for (const char* report : {"/resumed/0002-p0002.xml", "/resumed/0004-p0004.xml"})
    fs::remove(dir + report);
  const std::vector<ino_t> before = inodes("resumed", ".html");
  ASSERT_EQ(batch("resumed", {"--html", "--resume"}).status, 0);
  const std::vector<ino_t> after = inodes("resumed", ".html");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(after[i] == before[i], i != 1 && i != 3) << i + 1;

  ASSERT_EQ(batch("plain", {}).status, 0);
  ASSERT_EQ(batch("plain", {"--html", "--resume"}).status, 0);
  ASSERT_EQ(batch("overlays", {"--overlays"}).status, 0);
  ASSERT_EQ(batch("overlays", {"--html", "--resume"}).status, 0);
  for (const char* out : {"resumed", "plain", "overlays"})
    for (const auto& entry : fs::directory_iterator(dir + "/whole")) {
      const std::string name = entry.path().filename().string();
      if (name.find(".htm") == std::string::npos && name.find(".png") == std::string::npos)
        continue;
      SCOPED_TRACE(std::string(out) + "/" + name);
      EXPECT_EQ(readFile(dir + "/" + out + "/" + name), readFile(entry.path().string()));
    }
  EXPECT_TRUE(sameSummaries("plain", "whole"));
}

}  // namespace

}  // namespace segscore
