#include "evaluation/error_text.h"

#include "images/library_messages.h"

#include <opencv2/core.hpp>

#include <new>

namespace segscore {

std::string oneLine(const std::string& text) {
  std::string line;
  bool pendingBreak = true;  // the start is read as if after a break
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      pendingBreak = true;
      continue;
    }
    if (pendingBreak) {
      if (c == ' ' || c == '\t') continue;
      if (c == '>' && (i + 1 == text.size() || text[i + 1] == ' ')) continue;
      if (!line.empty()) line += ' ';
      pendingBreak = false;
    }
    line += c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::string describeError(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error))
    return "out of memory evaluating the page (--max-shared-pairs bounds its pairs of regions "
           "whose boxes meet, --max-pixels its image; batch --memory the pages run at once)";
  if (const auto* cvError = dynamic_cast<const cv::Exception*>(&error))
    // what() of the image library holds its version, source file and line; the user needs
    // the description and the function that refused.
    return "image library: " + imageLibraryFault(*cvError);
  return oneLine(error.what());
}

}  // namespace segscore
