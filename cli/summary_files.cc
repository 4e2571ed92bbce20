/*
 * Saves a run's three summary files into an output folder and tells the user how the run went. The
 * list of output files and the writing itself build their paths with the same helpers, so the
 * files announced are the files written. Saving comes first, then the figures table and the count
 * of evaluated pages, and the failed pages come last, so a file that cannot be saved stops the
 * work before anything is printed.
 */
#include "cli/summary_files.h"

#include "evaluation/error_text.h"
#include "fileio/file_text.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace {

std::string csvPathOf(const std::string& outDir, const std::string& stem) {
  return (fs::path(outDir) / (stem + ".csv")).string();
}

std::string jsonPathOf(const std::string& outDir, const std::string& stem) {
  return (fs::path(outDir) / (stem + ".json")).string();
}

// dataset.csv beside summary.csv: "summary.shard-2-of-3" gives "dataset.shard-2-of-3.csv".
std::string datasetCsvPathOf(const std::string& outDir, const std::string& stem) {
  // rfind from position 0 can match only at the start, so this tests for a prefix, and substr(7)
  // drops its 7 characters. A stem without it, such as "run", gives "run.dataset.csv", which stays
  // apart from "run.csv".
  const std::string name =
      stem.rfind("summary", 0) == 0 ? "dataset" + stem.substr(7) : stem + ".dataset";
  return (fs::path(outDir) / (name + ".csv")).string();
}

std::string number(double value) {
  // How printf spells NaN varies by platform and may include a sign; a fixed word keeps the table
  // the same everywhere.
  if (std::isnan(value)) return "nan";
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

// The dataset's main figures, micro and macro, at both levels.
std::string figuresTable(const DatasetSummary& summary) {
  const SummaryFigures micro = microFigures(summary.pages);
  const SummaryFigures macro = macroFigures(summary.pages).figures;
  std::string table = "                precision  recall     accuracy   F1\n";
  const auto line = [&](const char* name, const SummaryFigures& f, bool pixel) {
    char text[160];
    // The widths 16 and 11 repeat the spacing of the header string above, so a change to one needs
    // the other.
    std::snprintf(text, sizeof text, "%-16s%-11s%-11s%-11s%s\n", name,
                  number(pixel ? f.precisionPixel : f.precisionBlock).c_str(),
                  number(pixel ? f.recallPixel : f.recallBlock).c_str(),
                  number(pixel ? f.AccuracyPixel : f.AccuracyBlock).c_str(),
                  number(pixel ? f.F1Pixel : f.F1Block).c_str());
    table += text;
  };
  line("pixel  micro", micro, true);
  line("pixel  macro", macro, true);
  line("block  micro", micro, false);
  line("block  macro", macro, false);
  return table;
}

}  // namespace

std::vector<RunFile> summaryFiles(const std::string& outDir, const std::string& stem) {
  return {{csvPathOf(outDir, stem), "CSV summary", ""},
          {jsonPathOf(outDir, stem), "JSON summary", ""},
          {datasetCsvPathOf(outDir, stem), "CSV dataset summary", ""}};
}

std::string shardFileSuffix(const std::string& shard) {
  if (shard.empty()) return "";
  // For "2/3" the slash is at 1, which leaves "2" before it and "3" after it. A shard that is not
  // empty must hold a slash.
  const std::size_t slash = shard.find('/');
  return ".shard-" + shard.substr(0, slash) + "-of-" + shard.substr(slash + 1);
}

int writeSummaries(const DatasetSummary& summary, const std::string& outDir,
                   const std::string& stem) {
  const std::string csvPath = csvPathOf(outDir, stem);
  const std::string jsonPath = jsonPathOf(outDir, stem);
  writeFileAtomically(csvPath, summaryCsv(summary));
  writeFileAtomically(jsonPath, summaryJson(summary));
  writeFileAtomically(datasetCsvPathOf(outDir, stem), datasetCsv(summary));
  int failed = 0;
  // A page failed when its error text is not empty. The count cannot exceed the number of pages,
  // so the unsigned subtraction below does not wrap.
  for (const auto& page : summary.pages)
    if (!page.error.empty()) ++failed;
  std::cout << figuresTable(summary) << summary.pages.size() - failed << " of "
            << summary.pages.size() << " pages evaluated; summaries in " << csvPath << " and "
            << jsonPath << "\n";
  if (failed == 0) return 0;
  for (const auto& page : summary.pages)
    if (!page.error.empty())
      printErrorLine("page " + std::to_string(page.position) +
                     (page.image.empty() ? "" : " (" + page.image + ")") + ": " + page.error);
  printErrorLine(std::to_string(failed) + " of " + std::to_string(summary.pages.size()) +
                 " pages failed");
  return 1;
}
