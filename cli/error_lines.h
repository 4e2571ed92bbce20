// The lines on standard error that tell the user of a failure or a warning.
#pragma once

#include <exception>
#include <string>

namespace segscore {

// text with what a terminal would take as a command escaped: the control characters of
// ASCII and DEL as "\x1b", those of Unicode's C1 range as "\u009b" (UTF-8, or a lone byte
// 0x80 to 0x9f, which 8-bit terminals read as one). Names and ids from the files and the
// command line print as themselves otherwise, UTF-8 or not.
std::string terminalText(const std::string& text);

// A hint for a message that a file is missing whose path looks like Windows' ("C:\\data\\p.tif:
// no such file"): " (a Windows path: ... /mnt/c/data/p.tif)"; empty for any other message.
std::string windowsPathHint(const std::string& message);

// "segscore: error: " followed by describeError(error) and its windowsPathHint, for the
// terminal (terminalText).
std::string errorLine(const std::exception& error);

// Writes errorLine of message on standard error, ending the line.
void printErrorLine(const std::string& message);

// Where printErrorLine and printWarningLine send their lines instead, when set (a front end
// that logs in a format of its own): the level, "ERROR" or "WARNING", and the line's text,
// one line, escaped for the terminal. nullptr: standard error, as below.
using LineSink = void (*)(const char* level, const std::string& text);
void setLineSink(LineSink sink);

// Writes "segscore: warning: " followed by warning (one line: line breaks become blanks;
// terminalText) on standard error.
void printWarningLine(const std::string& warning);

}  // namespace segscore
