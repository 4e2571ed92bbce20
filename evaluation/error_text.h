// The one place where a failure becomes text for the user.
#pragma once

#include <exception>
#include <string>

// The failure's message on one line: the image library's long texts are cut to their
// description, line breaks become blanks.
std::string describeError(const std::exception& error);

// "segscore: error: " followed by describeError(error).
std::string errorLine(const std::exception& error);

// Writes errorLine of message on standard error, ending the line.
void printErrorLine(const std::string& message);

// Writes "segscore: warning: " followed by warning (one line: line breaks become blanks) on
// standard error.
void printWarningLine(const std::string& warning);
