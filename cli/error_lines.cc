#include "cli/error_lines.h"

#include "evaluation/error_text.h"

#include <iostream>
#include <stdexcept>

namespace segscore {

std::string errorLine(const std::exception& error) {
  return "segscore: error: " + describeError(error);
}

void printWarningLine(const std::string& warning) {
  std::cerr << "segscore: warning: " << oneLine(warning) << '\n';
}

void printErrorLine(const std::string& message) {
  std::cerr << errorLine(std::runtime_error(message)) << '\n';
}

}  // namespace segscore
