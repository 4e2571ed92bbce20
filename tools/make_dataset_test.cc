// segscore_make_dataset through its binary: what it takes it makes, what it cannot make it
// refuses in its own words.
#include "fileio/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace segscore {

namespace {

// Runs the dataset tool as a separate process and judges it by what a caller sees: exit status,
// standard error and the files left behind. Each test builds an argument list, passes it to run,
// then looks under the folder d inside the fixture's folder. Refusals must give status 2 and an
// exact message; accepted sizes must give status 0, silence and output files.
class MakeDatasetTest : public FolderTest {
 protected:
  // The tool's exit status with args, run in the test's folder; its standard error in err.
  int run(const std::vector<std::string>& args, std::string& err) {
    // The cd makes a relative OUT such as "d" land in the test's folder. Single quotes keep each
    // argument whole, so an argument must not contain one itself.
    std::string command = "cd '" + dir + "' && '" SEGSCORE_MAKE_DATASET "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    command += " >.stdout 2>.stderr";
    const int status = std::system(command.c_str());
    err = readFile(dir + "/.stderr");
    // std::system returns a wait status, not the exit code, so it has to be unpacked; -1 matches
    // neither expected status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(MakeDatasetTest, WhatItCannotMakeIsRefusedInItsOwnWords) {
  // The twenty-digit page count exceeds 64 bits, yet must get the ordinary range message. In the
  // last case 20000 regions at 5000 a column need 5000 rows, more than 1754 pixels.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "it needs OUT, the folder to write"},
      {{"d", "--width", "100"}, "--width: \"100\" is not a whole number from 200 to 20000"},
      {{"d", "--pages", "x"}, "--pages: \"x\" is not a whole number from 1 to 1000000"},
      {{"d", "--pages", "99999999999999999999"},
       "--pages: \"99999999999999999999\" is not a whole number from 1 to 1000000"},
      {{"d", "--seed", "-1"}, "--seed: \"-1\" is not a whole number from 0 to 4294967295"},
      {{"d", "--jobs", "0"}, "--jobs: \"0\" is not a whole number from 1 to 4096"},
      {{"d", "--frob", "e"}, "it does not take \"--frob\", \"e\""},
      {{"d", "--width"}, "--width needs a value"},
      {{"d", "--width", "300", "--width", "400"}, "--width takes one value"},
      {{"d", "--regions", "20000"},
       "20000 regions do not fit a page of 1240 x 1754 pixels: 5000 blocks in a column, a row "
       "each at least"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    std::string err;
    EXPECT_EQ(run(c.args, err), 2);
    EXPECT_EQ(err, "segscore_make_dataset: error: " + c.message +
                       " (see segscore_make_dataset --help)\n");
    // The cases share one folder, so a list left by one would fail the later ones too.
    EXPECT_FALSE(fileExists(dir + "/d/list.tsv"));
  }
}

TEST_F(MakeDatasetTest, SizesItTakesItMakes) {
  for (const std::vector<std::string>& size :
       {std::vector<std::string>{"--width", "300", "--height", "300", "--regions", "4"},
        {"--width", "20000", "--height", "200", "--regions", "800"},
        {"--width", "200", "--height", "822", "--regions", "2648", "--seed", "664"}}) {
    // Indexes 1, 3 and 5 are the values, so each row must keep the order width, height, regions.
    SCOPED_TRACE(size[1] + " x " + size[3] + ", " + size[5]);
    std::vector<std::string> args = {"d", "--pages", "2", "--jobs", "2"};
    args.insert(args.end(), size.begin(), size.end());
    std::string err;
    EXPECT_EQ(run(args, err), 0);
    EXPECT_EQ(err, "");
    EXPECT_TRUE(fileExists(dir + "/d/images/p0002.png"));
    EXPECT_FALSE(readFile(dir + "/d/list.tsv").empty());
    // Without this, files from one size could satisfy the checks for the next.
    std::filesystem::remove_all(dir + "/d");
  }
}

}  // namespace

}  // namespace segscore
