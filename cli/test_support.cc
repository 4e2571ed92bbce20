#include "cli/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

namespace segscore {

namespace {

std::string shellQuote(const std::string& s) {
  std::string quoted = "'";
  for (char c : s) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

RunResult runSegscore(const std::vector<std::string>& args, const std::string& input,
                      const std::string& workDir) {
  const std::string in = workDir + "/.stdin", out = workDir + "/.stdout",
                    err = workDir + "/.stderr";
  writeFile(in, input);
  std::string command = "cd " + shellQuote(workDir) + " && " + shellQuote(SEGSCORE_BINARY);
  for (const auto& arg : args) command += " " + shellQuote(arg);
  command += " <" + shellQuote(in) + " >" + shellQuote(out) + " 2>" + shellQuote(err);
  const int raw = std::system(command.c_str());
  RunResult result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = readFile(out);
  result.err = readFile(err);
  return result;
}

}  // namespace segscore
