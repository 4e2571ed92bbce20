#include "cli/class_options.h"

#include "cli/usage_error.h"
#include "fileio/file_text.h"

#include <stdexcept>

namespace segscore {

namespace {

// The items of one line of a rules file: what comes before its '#'.
std::string withoutComment(const std::string& line) { return line.substr(0, line.find('#')); }

}  // namespace

EvaluationOptions makeEvaluationOptions(const ReadingOptions& options) {
  EvaluationOptions evaluation;
  evaluation.dotsPerInch = options.dpi;
  evaluation.strict = options.strict;
  try {
    evaluation.choose(
        {options.matchThreshold, options.maxSharedPairs, options.level, options.area});
  } catch (const OptionError& e) {
    // CLI11 has held the numbers and the area to their rules as it parsed them.
    if (e.option != EvaluationOption::kLevel) throw UsageError(e.what());
    throw UsageError("--level: \"" + options.level +
                     "\" is none of regions, lines, words and baselines");
  }
  evaluation.cocoImage = options.cocoImage;
  evaluation.groundTruthFileOrder = options.readingOrder == "file";
  std::string text;
  if (!options.classesFile.empty()) {
    std::string file = asUsageError([&] { return readFileText(options.classesFile); });
    // A byte-order mark (Windows editors write one) is no part of the first rule.
    if (file.compare(0, 3, "\xEF\xBB\xBF") == 0) file.erase(0, 3);
    // Each line is parsed on its own first, so that a fault names its line.
    int number = 0;
    std::size_t start = 0;
    while (start < file.size()) {
      std::size_t end = file.find('\n', start);
      if (end == std::string::npos) end = file.size();
      const std::string line = withoutComment(file.substr(start, end - start));
      start = end + 1;
      ++number;
      try {
        parseClassRules(line);
      } catch (const std::invalid_argument& e) {
        throw UsageError(options.classesFile + ": line " + std::to_string(number) + ": " +
                         e.what());
      }
      text += line + "\n";
    }
  }
  const bool given = !options.classes.empty() || !options.classesFile.empty() || options.nested;
  if (!given) return evaluation;
  try {
    evaluation.rules = parseClassRules(text + options.classes);
  } catch (const std::invalid_argument& e) {
    throw UsageError(std::string(options.classes.empty() ? options.classesFile : "--classes") +
                     ": " + e.what());
  }
  if (options.nested) evaluation.rules.nested = true;
  return evaluation;
}

std::vector<RunFile> readingInputs(const ReadingOptions& options) {
  if (options.classesFile.empty()) return {};
  return {{options.classesFile, "class rules", ""}};
}

}  // namespace segscore
