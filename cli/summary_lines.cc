#include "cli/summary_lines.h"

#include "cli/error_lines.h"
#include "dataset/dataset_totals.h"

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

// How much ink was found and which regions, micro and macro, with the ground truth's statuses
// summed: the rows read first.
std::string matchingTable(const DatasetSummary& summary) {
  const MatchingTotals micro = microMatching(summary.pages, summary.matchThreshold);
  const MacroMatching macro = macroMatching(summary.pages);
  std::string table = "                    F1         recall     precision  IoU\n";
  const auto line = [&](const char* name, double f1, double recall, double precision, double iou) {
    char text[160];
    std::snprintf(text, sizeof text, "%-20s%-11s%-11s%-11s%s\n", name, number(f1).c_str(),
                  number(recall).c_str(), number(precision).c_str(), number(iou).c_str());
    table += text;
  };
  const auto ink = [&](const char* name, const InkClassFigures& c) {
    line(name, c.F1, c.recall, c.precision, c.IoU);
  };
  ink("ink text      micro", micro.ink.text);
  ink("ink text      macro", macro.ink.text);
  ink("ink non-text  micro", micro.ink.nonText);
  ink("ink non-text  macro", macro.ink.nonText);
  const auto regions = [&](const char* name, const RegionMatching& m) {
    line(name, m.F1, m.recall, m.precision, m.meanIoU);
  };
  regions("regions       micro", micro.matching);
  regions("regions       macro", macro.matching);
  const RegionMatching& m = micro.matching;
  table += "ground-truth regions " + std::to_string(m.groundTruthRegions) + ":";
  for (const MatchStatus s : kGroundTruthStatuses)
    table += std::string(s == kGroundTruthStatuses[0] ? " " : ", ") +
             std::to_string(m.groundTruth[static_cast<int>(s)].count) + " " + matchStatusName(s);
  return table + "\n";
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

// "not read     in the ground truth of 3 pages: 9 GraphicRegion (...; --classes page-all
// reads them)", a line per reason of each side; empty when every element was read.
std::string unreadLines(const DatasetSummary& summary) {
  std::string lines;
  for (const auto& [side, member] : {std::pair{"ground truth", &PageRow::unreadGroundTruth},
                                     {"result", &PageRow::unreadResult}}) {
    const UnreadTotals totals = unreadTotals(summary.pages, member);
    for (std::size_t g = 0; g < totals.groups.size(); ++g)
      lines += std::string("not read     in the ") + side + " of " +
               std::to_string(totals.pages[g]) + (totals.pages[g] == 1 ? " page: " : " pages: ") +
               terminalText(describeUnreadGroup(totals.groups[g])) + "\n";
  }
  return lines;
}

}  // namespace

int printSummaryLines(const DatasetSummary& summary, const SummaryPaths& paths) {
  std::cout << matchingTable(summary) << figuresTable(summary)
            << summary.pages.size() - failedPages(summary) << " of " << summary.pages.size()
            << " pages evaluated; summaries in " << paths.csv << " and " << paths.json << "\n"
            << unreadLines(summary);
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
