/*
 * Picks single facts out of the "class" and "title" attributes of hOCR elements by scanning their
 * text in place. A title is treated as properties separated by ';', each a name followed by its
 * value. One search finds a property by name, and both the general value lookup and the image name
 * lookup start from it. The box size is worked out separately, from a "bbox" value already
 * extracted.
 */
#include "regionfiles/hocr_title.h"

#include "regions/number_text.h"

#include <optional>

namespace segscore {

namespace {

// std::isspace and std::tolower as the classic locale gives them, without the calls (a
// file holds a class and a title on nearly every element).
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string hocrClassIn(std::string_view classes, std::string_view prefix) {
  std::size_t start = 0;
  while (start < classes.size()) {
    while (start < classes.size() && isSpace(classes[start])) ++start;
    std::size_t end = start;
    while (end < classes.size() && !isSpace(classes[end])) ++end;
    // The word must be longer than the prefix: with "ocrx_", "ocrx_word" qualifies and a bare
    // "ocrx_" does not. Only the word is lowercased for the comparison, so prefix must be given in
    // lower case.
    bool starts = end - start > prefix.size();
    for (std::size_t k = 0; starts && k < prefix.size(); ++k)
      starts = lower(classes[start + k]) == prefix[k];
    if (starts) {
      std::string word(classes.substr(start, end - start));
      for (char& c : word) c = lower(c);
      return word;
    }
    start = end;
  }
  return "";
}

namespace {

// Where the value of the first property named name begins in title (just after its name),
// and where that property ends (its ';' or the title's end); npos when title has none.
std::size_t findProperty(std::string_view title, std::string_view name, std::size_t& end) {
  std::size_t start = 0;
  while (start < title.size()) {
    end = title.find(';', start);
    if (end == std::string_view::npos) end = title.size();
    std::size_t first = start;
    while (first < end && isSpace(title[first])) ++first;
    // The name has to end at whitespace or at the property's end, so "bbox" does not match "bboxes
    // 1 2". Testing for the end first keeps the index inside title.
    if (first < end && title.compare(first, name.size(), name) == 0 &&
        (first + name.size() == end || isSpace(title[first + name.size()])))
      return first + name.size();
    start = end + 1;
  }
  return std::string_view::npos;
}

}  // namespace

bool titleProperty(std::string_view title, std::string_view name, std::string& value) {
  std::size_t end = 0;
  const std::size_t begin = findProperty(title, name, end);
  if (begin == std::string_view::npos) return false;
  // Cleared only once the property is found; after a false return value still holds its earlier
  // text.
  value.clear();
  bool space = false;
  for (std::size_t i = begin; i < end; ++i) {
    if (isSpace(title[i])) {
      // A space is only noted here and written before the next character, so runs shrink to one
      // and the ends are trimmed: "bbox  10   20 ;" gives "10 20".
      space = !value.empty();
      continue;
    }
    if (space) value += ' ';
    space = false;
    value += title[i];
  }
  return true;
}

bool titleImage(std::string_view title, std::string& name) {
  std::size_t end = 0;
  std::size_t quote = findProperty(title, "image", end);
  if (quote == std::string_view::npos) return false;
  while (quote < title.size() && isSpace(title[quote])) ++quote;
  if (quote == title.size() || title[quote] != '"') return false;
  // The closing quote is sought in the whole title, not up to end, because a quoted file name may
  // itself contain ';'.
  const std::size_t close = title.find('"', quote + 1);
  if (close == std::string_view::npos) return false;
  name = std::string(title.substr(quote + 1, close - quote - 1));
  return true;
}

bool boxSize(std::string_view box, int& width, int& height) {
  int values[4];
  std::size_t at = 0;
  for (int k = 0; k < 4; ++k) {
    while (at < box.size() && isSpace(box[at])) ++at;
    std::size_t end = at;
    while (end < box.size() && !isSpace(box[end])) ++end;
    const std::optional<int> value = parseDigits(box.substr(at, end - at));
    if (!value) return false;
    values[k] = *value;
    at = end;
  }
  while (at < box.size() && isSpace(box[at])) ++at;
  // Text after the fourth number fails, as does a box without area. "10 20 110 70" gives width 100
  // and height 50; on failure neither output is touched.
  if (at != box.size() || values[2] <= values[0] || values[3] <= values[1]) return false;
  width = values[2] - values[0];
  height = values[3] - values[1];
  return true;
}

}  // namespace segscore
