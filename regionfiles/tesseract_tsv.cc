#include "regionfiles/tesseract_tsv.h"

#include "fileio/file_text.h"
#include "regionfiles/box_outline.h"
#include "regionfiles/region_score.h"
#include "regions/number_text.h"

#include <array>
#include <stdexcept>
#include <vector>

namespace segscore {

namespace {

constexpr std::array<const char*, 12> kColumns = {"level",    "page_num", "block_num", "par_num",
                                                  "line_num", "word_num", "left",      "top",
                                                  "width",    "height",   "conf",      "text"};

// The fields of one line, split at its tabs, a "\r" before its end dropped.
std::vector<std::string_view> fieldsOf(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

}  // namespace

bool isTesseractTsv(std::string_view text) {
  return withoutByteOrderMark(text).rfind("level\tpage_num\t", 0) == 0;
}

RegionFile readTesseractTsv(std::string_view text, const std::string& fileName, RegionLevel level) {
  const int wanted = level == RegionLevel::kRegions ? 2 : level == RegionLevel::kLines ? 4 : 5;
  const char* element = wanted == 2 ? "block" : wanted == 4 ? "line" : "word";
  RegionFile file;
  file.format = Format::kTesseractTsv;
  std::optional<int> page;
  FirstBadScore badScore;
  EmptyBoxes emptyBoxes;
  int lineNumber = 0;
  std::size_t start = text.size() - withoutByteOrderMark(text).size();
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::vector<std::string_view> fields = fieldsOf(text.substr(start, end - start));
    start = end + 1;
    const std::string place = fileName + ": line " + std::to_string(++lineNumber) + ": ";
    if (lineNumber == 1) {
      bool header = fields.size() == kColumns.size();
      for (std::size_t k = 0; header && k < kColumns.size(); ++k) header = fields[k] == kColumns[k];
      if (!header)
        throw std::runtime_error(place +
                                 "not the header of Tesseract's TSV (level, page_num, block_num, "
                                 "par_num, line_num, word_num, left, top, width, height, conf, "
                                 "text, separated by tabs)");
      continue;
    }
    if (fields.size() == 1 && fields[0].empty()) continue;  // a blank line
    if (fields.size() != 12 && fields.size() != 11)
      throw std::runtime_error(place + std::to_string(fields.size()) +
                               " fields, not the 12 of Tesseract's TSV (separated by tabs)");
    int numbers[10];
    for (int k = 0; k < 10; ++k) {
      const std::optional<int> value = parseDigits(fields[k]);
      if (!value)
        throw std::runtime_error(place + "\"" + kColumns[k] + "\": not a whole number: \"" +
                                 std::string(fields[k]) + "\"");
      numbers[k] = *value;
    }
    if (numbers[0] < 1 || numbers[0] > 5)
      throw std::runtime_error(place + "\"level\": " + std::to_string(numbers[0]) +
                               " is none of 1 (page) to 5 (word)");
    if (!page) page = numbers[1];
    if (numbers[1] != *page)
      throw std::runtime_error(place + "a second page (page_num " + std::to_string(numbers[1]) +
                               "): give one page a file");
    if (numbers[0] != wanted) continue;
    const int left = numbers[6], top = numbers[7];
    // The far edge is a sum, which must stay within the coordinates.
    if (numbers[8] > 2147483647 - left || numbers[9] > 2147483647 - top)
      throw std::runtime_error(place + "left + width or top + height out of range");
    Region region;
    region.element = element;
    region.id = std::to_string(numbers[1]);
    for (int k = 2; k <= wanted; ++k) region.id += "." + std::to_string(numbers[k]);
    region.contour = boxOutline(
        left, top, left + numbers[8], top + numbers[9],
        [&] {
          return std::string(element) + " " + region.id + " (line " + std::to_string(lineNumber) +
                 ")";
        },
        emptyBoxes);
    const std::string conf(fields[10]);
    if (conf != "-1")
      region.score = readScore(
          conf, [&] { return "\"conf\" of line " + std::to_string(lineNumber); }, badScore);
    file.regions.push_back(std::move(region));
  }
  if (std::string warning = badScoreWarning(fileName, badScore); !warning.empty())
    file.warnings.push_back(std::move(warning));
  if (std::string warning = emptyBoxWarning(fileName, emptyBoxes); !warning.empty())
    file.warnings.push_back(std::move(warning));
  return file;
}

}  // namespace segscore
