// Verbs for the command-line tests: the real segscore binary run with piped input, beside
// fileio's folder and file verbs. The pages themselves come from pagegen/.
#pragma once

#include "fileio/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace segscore {

struct RunResult {
  int status = -1;  // the exit status, or -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// Runs build/segscore with args in workDir, input on its standard input. With a
// fileSizeLimit, no file it writes may grow past that many bytes (RLIMIT_FSIZE): a write
// that would fails with "File too large", as on a full disk.
RunResult runSegscore(const std::vector<std::string>& args, const std::string& input,
                      const std::string& workDir, long long fileSizeLimit = 0);

// runSegscore for another program (the OCR-D processor), without a limit.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& input, const std::string& workDir);

}  // namespace segscore
