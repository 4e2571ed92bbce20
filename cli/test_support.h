// Verbs for the command-line tests: a fresh folder per test, files written and read, and
// the real segscore binary run with piped input. The pages themselves come from pagegen/.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A new empty folder under the system's temporary folder.
std::string makeTempDir();

// A test with a folder of its own (makeTempDir), removed with everything in it afterwards.
class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string dir;
};

void writeFile(const std::string& path, const std::string& content);
// The file's bytes; empty when it does not exist.
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

struct RunResult {
  int status = -1;  // the exit status, or -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// Runs build/segscore with args in workDir, input on its standard input.
RunResult runSegscore(const std::vector<std::string>& args, const std::string& input,
                      const std::string& workDir);
