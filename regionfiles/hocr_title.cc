#include "regionfiles/hocr_title.h"

#include <cctype>

namespace segscore {

namespace {

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

std::string hocrClassIn(const std::string& classes) {
  std::size_t start = 0;
  while (start < classes.size()) {
    while (start < classes.size() && isSpace(classes[start])) ++start;
    std::size_t end = start;
    while (end < classes.size() && !isSpace(classes[end])) ++end;
    if (end - start > 4 && lower(classes[start]) == 'o' && lower(classes[start + 1]) == 'c' &&
        lower(classes[start + 2]) == 'r' && classes[start + 3] == '_') {
      std::string word = classes.substr(start, end - start);
      for (char& c : word) c = lower(c);
      return word;
    }
    start = end;
  }
  return "";
}

bool titleProperty(const std::string& title, const std::string& name, std::string& value) {
  std::size_t start = 0;
  while (start < title.size()) {
    std::size_t end = title.find(';', start);
    if (end == std::string::npos) end = title.size();
    std::size_t first = start;
    while (first < end && isSpace(title[first])) ++first;
    if (first < end && title.compare(first, name.size(), name) == 0 &&
        (first + name.size() == end || isSpace(title[first + name.size()]))) {
      value.clear();
      bool space = false;
      for (std::size_t i = first + name.size(); i < end; ++i) {
        if (isSpace(title[i])) {
          space = !value.empty();
          continue;
        }
        if (space) value += ' ';
        space = false;
        value += title[i];
      }
      return true;
    }
    start = end + 1;
  }
  return false;
}

}  // namespace segscore
