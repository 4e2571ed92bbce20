// segscore score --overlay through the real binary: the picture is written beside the usual
// output, scaled to --overlay-width, and never over one of the evaluation's files.
#include "cli/test_support.h"
#include "outputs/page_overlay.h"
#include "pagegen/page_files.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <filesystem>

namespace segscore {

namespace {

class OverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = makeTempDir();
    page = writeMixedPage(dir, "p");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::vector<std::string> scoreArgs() const {
    return {"score", "--image", page.image, "--gt", page.groundTruth, "--result", page.result};
  }
  std::string dir;
  PageFiles page;
};

}  // namespace

TEST_F(OverlayTest, ScoreWritesTheOverlayAtTheChosenWidth) {
  const RunResult plain = runSegscore(scoreArgs(), "", dir);
  std::vector<std::string> args = scoreArgs();
  args.insert(args.end(), {"--overlay", "o.png", "--overlay-width", "100"});
  const RunResult run = runSegscore(args, "", dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, plain.out);
  const cv::Mat overlay = cv::imread(dir + "/o.png", cv::IMREAD_COLOR);
  ASSERT_FALSE(overlay.empty());
  // The 200 x 300 page at 100 x 150, the legend's margin beside it.
  EXPECT_GT(overlay.cols, 100);
  EXPECT_GE(overlay.rows, 150);
  // The page's part: its found text block drawn in the "labelled text" colour.
  const cv::Mat pagePart = overlay(cv::Rect(0, 0, 100, 150));
  const cv::Vec3b textAsText = inkColours()[0].bgr;
  ASSERT_EQ(inkColours()[0].inkClass, InkClass::kTextAsText);
  cv::Mat found;
  cv::inRange(pagePart, textAsText, textAsText, found);
  EXPECT_GT(cv::countNonZero(found), 0);
}

TEST_F(OverlayTest, OverlayNamingAnInputIsRefusedAndWidthMustBePositive) {
  const std::string image = readFile(page.image);
  for (const auto& [path, name] : std::vector<std::pair<std::string, std::string>>{
           {page.image, "image"}, {page.groundTruth, "ground truth"}, {"r.json", "JSON"}}) {
    SCOPED_TRACE(path);
    std::vector<std::string> args = scoreArgs();
    args.insert(args.end(), {"--json", "r.json", "--overlay", path});
    const RunResult run = runSegscore(args, "", dir);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "segscore: error: " + path + ": the overlay would overwrite the " + name + "\n");
    EXPECT_FALSE(fileExists(dir + "/r.json"));
  }
  EXPECT_EQ(readFile(page.image), image);

  std::vector<std::string> args = scoreArgs();
  args.insert(args.end(), {"--overlay", "o.png", "--overlay-width", "0"});
  const RunResult run = runSegscore(args, "", dir);
  EXPECT_EQ(run.status, 2);
  EXPECT_FALSE(fileExists(dir + "/o.png"));
}

// The overlay's name says its format; a name of another format is refused before anything is
// written, saying which can be written.
TEST_F(OverlayTest, OverlayIsWrittenInTheFormatItsNameSays) {
  const struct {
    const char* name;
    std::string start;  // the file's first bytes
  } formats[] = {{"o.png", "\x89PNG"},
                 {"o.JPG", "\xFF\xD8\xFF"},
                 {"o.jpeg", "\xFF\xD8\xFF"},
                 {"o.webp", "RIFF"}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.name);
    std::vector<std::string> args = scoreArgs();
    args.insert(args.end(), {"--overlay", f.name, "--overlay-width", "100"});
    EXPECT_EQ(runSegscore(args, "", dir).status, 0);
    EXPECT_EQ(readFile(dir + "/" + f.name).substr(0, f.start.size()), f.start);
    const cv::Mat overlay = cv::imread(dir + "/" + f.name, cv::IMREAD_COLOR);
    EXPECT_GT(overlay.cols, 100);
  }
  for (const char* name : {"o.gif", "o.tif", "overlay"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> args = scoreArgs();
    args.insert(args.end(), {"--overlay", name, "--json", "r.json"});
    const RunResult run = runSegscore(args, "", dir);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, std::string("segscore: error: ") + name +
                           ": the overlay is written as PNG (.png), JPEG (.jpg, .jpeg) or WebP "
                           "(.webp): give a name that ends so\n");
    EXPECT_FALSE(fileExists(dir + "/" + name));
    EXPECT_FALSE(fileExists(dir + "/r.json"));
  }
}

}  // namespace segscore
