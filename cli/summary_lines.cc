#include "cli/summary_lines.h"

#include "cli/error_lines.h"

#include <cmath>
#include <cstdio>
#include <iostream>

namespace segscore {

namespace {

std::string number(double value) {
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

int failedPages(const DatasetSummary& summary) {
  int failed = 0;
  for (const auto& page : summary.pages)
    if (!page.error.empty()) ++failed;
  return failed;
}

}  // namespace

int printSummaryLines(const DatasetSummary& summary, const SummaryPaths& paths) {
  std::cout << figuresTable(summary) << summary.pages.size() - failedPages(summary) << " of "
            << summary.pages.size() << " pages evaluated; summaries in " << paths.csv << " and "
            << paths.json << "\n";
  return printFailedPages(summary);
}

int printFailedPages(const DatasetSummary& summary) {
  const int failed = failedPages(summary);
  if (failed == 0) return 0;
  for (const auto& page : summary.pages)
    if (!page.error.empty())
      printErrorLine("page " + std::to_string(page.position) +
                     (page.image.empty() ? "" : " (" + page.image + ")") + ": " + page.error);
  printErrorLine(std::to_string(failed) + " of " + std::to_string(summary.pages.size()) +
                 " pages failed");
  return 1;
}

int writeSummaries(const DatasetSummary& summary, const std::string& outDir,
                   const std::string& stem) {
  return printSummaryLines(summary, writeSummaryFiles(summary, outDir, stem));
}

}  // namespace segscore
