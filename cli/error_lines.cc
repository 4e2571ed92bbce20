/*
 * Turns exceptions and messages into single printable lines, written to standard error or handed
 * to a sink when one is set. An exception's text passes through describeError, may gain a hint
 * about Windows paths and is escaped last, so that the path repeated in the hint is escaped too.
 * The sink is shared by the whole program: setLineSink affects every later print call.
 */
#include "cli/error_lines.h"

#include "evaluation/error_text.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <stdexcept>

namespace segscore {

namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the UTF-8 sequence that starts text at i, 0 when none does.
std::size_t sequenceLength(const std::string& text, std::size_t i) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  // C0, C1 and F5 upwards never start valid UTF-8, so they count as no sequence, as does a stray
  // continuation byte.
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  // A sequence cut off by the end of the text counts as none, which also keeps the loop below
  // inside the string.
  if (length == 0 || i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if (!isContinuation(static_cast<unsigned char>(text[i + k]))) return 0;
  return length;
}

std::string hexEscape(const char* prefix, unsigned value) {
  static const char kHex[] = "0123456789abcdef";
  return std::string(prefix) + kHex[(value >> 4) & 0xF] + kHex[value & 0xF];
}

}  // namespace

std::string terminalText(const std::string& text) {
  std::string safe;
  safe.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      safe += hexEscape("\\x", c);
      ++i;
      continue;
    }
    if (c < 0x80) {
      safe += text[i++];
      continue;
    }
    const std::size_t length = sequenceLength(text, i);
    if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      safe += hexEscape("\\u00", static_cast<unsigned char>(text[i + 1]));  // U+0080 to U+009F
    } else if (length == 0 && c < 0xA0) {
      safe += hexEscape("\\x", c);
    } else {
      safe.append(text, i, std::max<std::size_t>(length, 1));
    }
    i += std::max<std::size_t>(length, 1);
  }
  return safe;
}

std::string windowsPathHint(const std::string& message) {
  const bool drive = message.size() > 3 && std::isalpha(static_cast<unsigned char>(message[0])) &&
                     message[1] == ':' && message[2] == '\\';
  const bool missing = message.find("no such file") != std::string::npos ||
                       message.find("No such file") != std::string::npos;
  if (!drive || !missing) return "";
  // Cuts at a colon plus blank because the drive's own colon is followed by a backslash:
  // "C:\data\p.tif: no such file" leaves C:\data\p.tif, which becomes /mnt/c/data/p.tif.
  std::string path = message.substr(0, message.find(": "));
  std::string here =
      "/mnt/" +
      std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(path[0]))));
  for (std::size_t i = 2; i < path.size(); ++i) here += path[i] == '\\' ? '/' : path[i];
  return " (a Windows path: here folders are parted by /, and a Windows drive is seen under "
         "WSL as, for instance, " +
         here + ")";
}

std::string errorLine(const std::exception& error) {
  const std::string message = describeError(error);
  return "segscore: error: " + terminalText(message + windowsPathHint(message));
}

namespace {
LineSink lineSink = nullptr;
}  // namespace

void setLineSink(LineSink sink) { lineSink = sink; }

void printWarningLine(const std::string& warning) {
  // oneLine has to run first: terminalText would turn a line break into \x0a before it could
  // become a blank.
  if (lineSink) return lineSink("WARNING", terminalText(oneLine(warning)));
  std::cerr << "segscore: warning: " << terminalText(oneLine(warning)) << '\n';
}

void printErrorLine(const std::string& message) {
  if (lineSink) return lineSink("ERROR", terminalText(oneLine(message)));
  std::cerr << errorLine(std::runtime_error(message)) << '\n';
}

}  // namespace segscore
