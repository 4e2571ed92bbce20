// No output over an input, no run over another run: every file a command writes is checked
// against every file it reads and every other file it writes, however the paths are spelled,
// and a second run into a folder another run is writing is refused. Through the real binary.
#include "cli/test_support.h"
#include "fileio/folder_lock.h"
#include "pagegen/page_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <thread>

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
    EXPECT_EQ(r.status, 2);  // the command cannot run as given
    EXPECT_EQ(r.err, "segscore: error: " + c.message + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fileExists(dir + "/out.xml"));
  }
  EXPECT_EQ(readFile(page.groundTruth), gtBytes);
  EXPECT_EQ(readFile(page.image), pngBytes);
  EXPECT_EQ(readFile(page.result), resultBytes);
}

// Every file score reads, the class rules included, against every file it writes: each input
// given at the path of each output is refused, the input left as it was. (The converted ground
// truth is named after the ground truth, so it can never be named like it.)
TEST_F(OutputSafetyTest, ScoreHoldsEveryInputAgainstEveryOutput) {
  writeFile(dir + "/rules.txt", "TextRegion=text\n");
  fs::create_directories(dir + "/conv");
  const struct {
    std::string role, option;
    std::string path;  // where the output goes
  } outputs[] = {
      {"report", "--report", "out.xml"},
      {"JSON", "--json", "out.json"},
      {"overlay", "--overlay", "out.png"},
      {"converted ground truth", "--converted-dir", "conv/page.xml_converted"},
  };
  const struct {
    std::string role, option, from;  // from: the file whose bytes the input has
  } inputs[] = {
      {"image", "--image", "page.png"},
      {"ground truth", "--gt", "page.xml"},
      {"result", "--result", "page_result.xml"},
      {"class rules", "--classes-file", "rules.txt"},
  };
  for (const auto& output : outputs)
    for (const auto& input : inputs) {
      if (input.role == "ground truth" && output.role == "converted ground truth") continue;
      SCOPED_TRACE(input.role + " x " + output.role);
      const std::string bytes = readFile(dir + "/" + input.from);
      writeFile(dir + "/" + output.path, bytes);
      std::map<std::string, std::string> given = {{"--image", "page.png"},
                                                  {"--gt", "page.xml"},
                                                  {"--result", "page_result.xml"},
                                                  {"--classes-file", "rules.txt"}};
      given[input.option] = output.path;
      given[output.option] = output.option == "--converted-dir" ? "conv" : output.path;
      std::vector<std::string> args = {"score"};
      for (const auto& [option, value] : given) args.insert(args.end(), {option, value});
      const RunResult r = runSegscore(args, "", dir);
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, "segscore: error: " + output.path + ": the " + output.role +
                           " would overwrite the " + input.role + "\n");
      EXPECT_EQ(readFile(dir + "/" + output.path), bytes);
      fs::remove(dir + "/" + output.path);
    }
}

// A refused batch leaves no trace in its output folder: not even the folder of the converted
// ground truths, refused for an output over an input or for a journal of other settings.
TEST_F(OutputSafetyTest, ARefusedBatchMakesNoFolderOfConvertedGroundTruths) {
  writeMixedPage(dir, "a");
  writeFile(dir + "/list.tsv", "a.png\ta.xml\ta_result.xml\n");
  fs::create_directories(dir + "/out");
  writeFile(dir + "/out/summary.csv", "TextRegion=text\n");
  const RunResult over = runSegscore(
      {"batch", "list.tsv", "--out", "out", "--classes-file", "out/summary.csv"}, "", dir);
  EXPECT_EQ(over.status, 2);
  EXPECT_EQ(over.err,
            "segscore: error: out/summary.csv: the CSV summary would overwrite the class rules\n");
  EXPECT_FALSE(fs::exists(dir + "/out/converted"));

  ASSERT_EQ(runSegscore({"batch", "list.tsv", "--out", "first"}, "", dir).status, 0);
  fs::remove_all(dir + "/first/converted");
  const RunResult other =
      runSegscore({"batch", "list.tsv", "--out", "first", "--strict", "--resume"}, "", dir);
  EXPECT_EQ(other.status, 2);
  EXPECT_FALSE(fs::exists(dir + "/first/converted"));
}

// Every file a batch reads (the pages' images, the ones their ground truths name included,
// ground truths and results, the list, the class rules, the METS file, the journal it resumes)
// against every file it writes: with the input at the output's path the run is refused before
// anything is written, the input left as it was. Page 1 is "a", page 2 "b"; an input of page 2
// takes the path of page 1's output.
TEST_F(OutputSafetyTest, BatchHoldsEveryInputAgainstEveryOutput) {
  writeMixedPage(dir, "a");
  writeMixedPage(dir, "b");
  // A ground truth of page a or b that names its image (relative to folder).
  const auto naming = [this](const std::string& stem, const std::string& image) {
    return std::regex_replace(readFile(dir + "/" + stem + ".xml"),
                              std::regex("imageFilename=\"[^\"]*\""),
                              "imageFilename=\"" + image + "\"");
  };
  // A METS file of pages a and b, its hrefs relative to its folder rel; page b's files named
  // by what changes. Without image, the ground truths name their images.
  const auto mets = [](const std::string& rel, bool images, const std::string& bImage,
                       const std::string& bGroundTruth) {
    const auto file = [](const std::string& id, const std::string& href) {
      return "<mets:file ID=\"" + id + "\"><mets:FLocat xlink:href=\"" + href + "\"/></mets:file>";
    };
    std::string text =
        "<mets:mets xmlns:mets=\"http://www.loc.gov/METS/\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\"><mets:fileSec>";
    if (images)
      text += "<mets:fileGrp USE=\"IMG\">" + file("ia", rel + "a.png") + file("ib", bImage) +
              "</mets:fileGrp>";
    text += "<mets:fileGrp USE=\"GT\">" + file("ga", rel + "a.xml") + file("gb", bGroundTruth) +
            "</mets:fileGrp><mets:fileGrp USE=\"SEG\">" + file("sa", rel + "a_result.xml") +
            file("sb", rel + "b_result.xml") +
            "</mets:fileGrp></mets:fileSec><mets:structMap TYPE=\"PHYSICAL\"><mets:div "
            "TYPE=\"physSequence\">";
    for (const char* page : {"a", "b"})
      text += std::string("<mets:div TYPE=\"page\" ID=\"P") + page + "\"><mets:fptr FILEID=\"i" +
              page + "\"/><mets:fptr FILEID=\"g" + page + "\"/><mets:fptr FILEID=\"s" + page +
              "\"/></mets:div>";
    return text + "</mets:div></mets:structMap></mets:mets>";
  };
  const std::string pictures[] = {"--out", "out", "--overlays", "--html"};
  const struct {
    std::string role, path;
  } outputs[] = {
      {"report of page 1", "out/0001-a.xml"},
      {"converted ground truth of page 1", "out/converted/0001-a.xml_converted"},
      {"overlay of page 1", "out/0001-a.png"},
      {"HTML page of page 1", "out/0001-a.html"},
      {"CSV summary", "out/summary.csv"},
      {"JSON summary", "out/summary.json"},
      {"CSV dataset summary", "out/dataset.csv"},
      {"journal", "out/journal.jsonl"},
      {"HTML report", "out/report.html"},
  };
  // Each input kind: its role, and what puts it at the path p of the cell's folder c and
  // gives the arguments of the run.
  using Setup = std::function<std::vector<std::string>(const std::string& c, const std::string& p)>;
  const std::string list = "a.png\ta.xml\ta_result.xml\nb.png\tb.xml\tb_result.xml\n";
  const struct {
    std::string role;
    Setup setup;
  } inputs[] = {
      {"list",
       [&](const std::string& c, const std::string& p) -> std::vector<std::string> {
         const std::string rel =
             fs::relative(c, fs::path(c + "/" + p).parent_path()).string() + "/";
         writeFile(
             c + "/" + p,
             std::regex_replace(list, std::regex("([ab])(\\.png|\\.xml|_result)"), rel + "$1$2"));
         return {"batch", p};
       }},
      {"class rules",
       [&](const std::string& c, const std::string& p) -> std::vector<std::string> {
         writeFile(c + "/list.tsv", list);
         writeFile(c + "/" + p, "TextRegion=text\n");
         return {"batch", "list.tsv", "--classes-file", p};
       }},
      {"METS file",
       [&](const std::string& c, const std::string& p) -> std::vector<std::string> {
         const std::string rel =
             fs::relative(c, fs::path(c + "/" + p).parent_path()).string() + "/";
         writeFile(c + "/" + p, mets(rel, true, rel + "b.png", rel + "b.xml"));
         return {"batch", "--mets",        p,    "--gt-group", "GT", "--result-group",
                 "SEG",   "--image-group", "IMG"};
       }},
      {"image of page 2",
       [&](const std::string& c, const std::string& p) -> std::vector<std::string> {
         fs::copy_file(c + "/b.png", c + "/" + p);
         writeFile(c + "/list.tsv", "a.png\ta.xml\ta_result.xml\n" + p + "\tb.xml\tb_result.xml\n");
         return {"batch", "list.tsv"};
       }},
      // The image that page 2's ground truth names, in folders without --images.
      {"image of page 2",
       [&](const std::string& c, const std::string& p) -> std::vector<std::string> {
         fs::copy_file(c + "/b.png", c + "/" + p);
         fs::create_directories(c + "/gt");
         fs::create_directories(c + "/res");
         writeFile(c + "/gt/a.xml", naming("a", "../a.png"));
         writeFile(c + "/gt/b.xml", naming("b", "../" + p));
         fs::copy_file(c + "/a_result.xml", c + "/res/a.xml");
         fs::copy_file(c + "/b_result.xml", c + "/res/b.xml");
         return {"batch", "--gt", "gt", "--results", "res"};
       }},
      // The image that page 2's ground truth names, in a workspace without --image-group.
      {"image of page 2",
       [&](const std::string& c, const std::string& p) -> std::vector<std::string> {
         fs::copy_file(c + "/b.png", c + "/" + p);
         writeFile(c + "/a.xml", naming("a", "a.png"));
         writeFile(c + "/b.xml", naming("b", p));
         writeFile(c + "/mets.xml", mets("", false, "", "b.xml"));
         return {"batch", "--mets", "mets.xml", "--gt-group", "GT", "--result-group", "SEG"};
       }},
      {"ground truth of page 2",
       [&](const std::string& c, const std::string& p) -> std::vector<std::string> {
         fs::copy_file(c + "/b.xml", c + "/" + p);
         writeFile(c + "/list.tsv", "a.png\ta.xml\ta_result.xml\nb.png\t" + p + "\tb_result.xml\n");
         return {"batch", "list.tsv"};
       }},
      {"result of page 2",
       [&](const std::string& c, const std::string& p) -> std::vector<std::string> {
         fs::copy_file(c + "/b_result.xml", c + "/" + p);
         writeFile(c + "/list.tsv", "a.png\ta.xml\ta_result.xml\nb.png\tb.xml\t" + p + "\n");
         return {"batch", "list.tsv"};
       }},
      // The journal that --resume reads, linked to the output's name after a first run: only
      // the journal itself may be written over it, as the run rewrites it.
      {"journal",
       [&](const std::string& c, const std::string& p) -> std::vector<std::string> {
         writeFile(c + "/list.tsv", list);
         std::vector<std::string> first = {"batch", "list.tsv"};
         first.insert(first.end(), std::begin(pictures), std::end(pictures));
         EXPECT_EQ(runSegscore(first, "", c).status, 0);
         if (p != "out/journal.jsonl") {
           fs::remove(c + "/" + p);
           fs::create_hard_link(c + "/out/journal.jsonl", c + "/" + p);
         }
         return {"batch", "list.tsv", "--resume"};
       }},
  };
  // The cells run a few at once, each in a folder of its own: a run costs the tool's start.
  std::vector<std::function<void()>> cells;
  for (const auto& output : outputs)
    for (const auto& input : inputs)
      cells.push_back([&, c = dir + "/cell" + std::to_string(cells.size())] {
        SCOPED_TRACE(input.role + " x " + output.role + " (" + c + ")");
        fs::create_directories(c + "/out/converted");
        for (const char* name :
             {"a.png", "a.xml", "a_result.xml", "b.png", "b.xml", "b_result.xml"})
          fs::copy_file(dir + "/" + name, c + "/" + name);
        std::vector<std::string> args = input.setup(c, output.path);
        args.insert(args.end(), std::begin(pictures), std::end(pictures));
        const std::string bytes = readFile(c + "/" + output.path);
        const RunResult r = runSegscore(args, "", c);
        if (input.role == "journal" && output.role == "journal") {
          EXPECT_EQ(r.status, 0) << r.err;
          return;
        }
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "segscore: error: " + output.path + ": the " + output.role +
                             " would overwrite the " + input.role + "\n");
        EXPECT_EQ(readFile(c + "/" + output.path), bytes);
        if (input.role == "journal") return;
        for (const char* written : {"out/0001-a.xml", "out/summary.json", "out/0002-b.png"})
          if (written != output.path) {
            EXPECT_FALSE(fs::exists(c + "/" + written)) << written;
          }
      });
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&] {
      for (std::size_t i; (i = next++) < cells.size();) cells[i]();
    });
  for (std::thread& worker : workers) worker.join();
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
