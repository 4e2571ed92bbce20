// The lines on standard error that tell the user of a failure or a warning.
#pragma once

#include <exception>
#include <string>

namespace segscore {

// "segscore: error: " followed by describeError(error).
std::string errorLine(const std::exception& error);

// Writes errorLine of message on standard error, ending the line.
void printErrorLine(const std::string& message);

// Writes "segscore: warning: " followed by warning (one line: line breaks become blanks) on
// standard error.
void printWarningLine(const std::string& warning);

}  // namespace segscore
