#include "dataset/summary_csv.h"

#include "dataset/dataset_totals.h"

#include <charconv>
#include <cmath>

namespace segscore {

namespace {

std::string csvField(const std::string& given) {
  // A spreadsheet takes a cell that starts with one of these as a formula: a file named
  // "=HYPERLINK(...)" must stay text. The leading apostrophe is what spreadsheets themselves
  // write to keep a cell text.
  const bool formulaLike =
      !given.empty() && std::string("=+-@\t\r").find(given[0]) != std::string::npos;
  const std::string text = formulaLike ? "'" + given : given;
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

namespace {

// Region matching's columns of summary.csv and dataset.csv, after today's.
struct MatchingColumn {
  const char* name;
  double (*value)(const InkFigures& ink, const RegionMatching& matching);
  bool ratio;  // averaged in the macro row; a count is left empty there
};

double statusCount(const StatusTally* tallies, MatchStatus status) {
  return static_cast<double>(tallies[static_cast<int>(status)].count);
}

const MatchingColumn kMatchingColumns[] = {
    {"inkF1Text", [](const InkFigures& i, const RegionMatching&) { return i.text.F1; }, true},
    {"inkRecallText", [](const InkFigures& i, const RegionMatching&) { return i.text.recall; },
     true},
    {"inkPrecisionText",
     [](const InkFigures& i, const RegionMatching&) { return i.text.precision; }, true},
    {"inkIoUText", [](const InkFigures& i, const RegionMatching&) { return i.text.IoU; }, true},
    {"inkF1NonText", [](const InkFigures& i, const RegionMatching&) { return i.nonText.F1; }, true},
    {"inkRecallNonText",
     [](const InkFigures& i, const RegionMatching&) { return i.nonText.recall; }, true},
    {"inkPrecisionNonText",
     [](const InkFigures& i, const RegionMatching&) { return i.nonText.precision; }, true},
    {"inkIoUNonText", [](const InkFigures& i, const RegionMatching&) { return i.nonText.IoU; },
     true},
    {"inkMeanIoU", [](const InkFigures& i, const RegionMatching&) { return i.meanIoU; }, true},
    {"regionF1", [](const InkFigures&, const RegionMatching& m) { return m.F1; }, true},
    {"regionRecall", [](const InkFigures&, const RegionMatching& m) { return m.recall; }, true},
    {"regionPrecision", [](const InkFigures&, const RegionMatching& m) { return m.precision; },
     true},
    {"regionMeanIoU", [](const InkFigures&, const RegionMatching& m) { return m.meanIoU; }, true},
    {"gtRegions",
     [](const InkFigures&, const RegionMatching& m) {
       return static_cast<double>(m.groundTruthRegions);
     },
     false},
    {"gtMissed",
     [](const InkFigures&, const RegionMatching& m) {
       return statusCount(m.groundTruth, MatchStatus::kMissed);
     },
     false},
    {"gtMerged",
     [](const InkFigures&, const RegionMatching& m) {
       return statusCount(m.groundTruth, MatchStatus::kMerged);
     },
     false},
    {"gtSplit",
     [](const InkFigures&, const RegionMatching& m) {
       return statusCount(m.groundTruth, MatchStatus::kSplit);
     },
     false},
    {"gtMisclassified",
     [](const InkFigures&, const RegionMatching& m) {
       return statusCount(m.groundTruth, MatchStatus::kMisclassified);
     },
     false},
    {"gtLoose",
     [](const InkFigures&, const RegionMatching& m) {
       return statusCount(m.groundTruth, MatchStatus::kLoose);
     },
     false},
    {"gtMatched",
     [](const InkFigures&, const RegionMatching& m) {
       return statusCount(m.groundTruth, MatchStatus::kMatched);
     },
     false},
    {"resultRegions",
     [](const InkFigures&, const RegionMatching& m) {
       return static_cast<double>(m.resultRegions);
     },
     false},
    {"resultFalseDetections",
     [](const InkFigures&, const RegionMatching& m) {
       return statusCount(m.result, MatchStatus::kFalseDetection);
     },
     false},
    {"resultMerges",
     [](const InkFigures&, const RegionMatching& m) {
       return statusCount(m.result, MatchStatus::kMerge);
     },
     false},
    {"resultSplitParts",
     [](const InkFigures&, const RegionMatching& m) {
       return statusCount(m.result, MatchStatus::kSplitPart);
     },
     false},
    {"resultMisclassified",
     [](const InkFigures&, const RegionMatching& m) {
       return statusCount(m.result, MatchStatus::kMisclassified);
     },
     false},
    {"resultLoose",
     [](const InkFigures&, const RegionMatching& m) {
       return statusCount(m.result, MatchStatus::kLoose);
     },
     false},
    {"resultMatched",
     [](const InkFigures&, const RegionMatching& m) {
       return statusCount(m.result, MatchStatus::kMatched);
     },
     false},
    {"partiallyMissedInk",
     [](const InkFigures&, const RegionMatching& m) {
       return static_cast<double>(m.partiallyMissedInk);
     },
     false},
};

std::string matchingHeader() {
  std::string header;
  for (const MatchingColumn& c : kMatchingColumns) header += std::string(",") + c.name;
  return header;
}

// The row's matching columns: empty for a page that failed or a count of the macro row.
std::string matchingCells(const InkFigures& ink, const RegionMatching& matching, bool known,
                          bool ratiosOnly) {
  std::string cells;
  for (const MatchingColumn& c : kMatchingColumns)
    cells += ',' + (known && (c.ratio || !ratiosOnly) ? formatCsvNumber(c.value(ink, matching))
                                                      : std::string());
  return cells;
}

// Average precision's columns, after region matching's: a page's own figures, the dataset's
// pooled ones (as the dataset's summary.json gives them).
constexpr const char* kAPHeader = ",mAP,mAP50,mAP75,mAR";

std::string apCells(const AveragePrecision* ap) {
  if (!ap) return ",,,,";
  std::string cells;
  for (const double v : {ap->mAP, ap->mAP50, ap->mAP75, ap->mAR}) cells += ',' + formatCsvNumber(v);
  return cells;
}

}  // namespace

std::string formatCsvNumber(double value) {
  if (std::isnan(value)) return "";
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

std::string summaryCsv(const DatasetSummary& summary) {
  std::string csv = "position,image,groundTruth,result,report";
  for (const auto& field : kSummaryFigureFields) csv += std::string(",") + field.name;
  // The level is a last column only at another level than the regions, so that the summaries
  // of a run by regions keep the columns users' scripts read.
  const std::string levelCell = summary.level.empty() ? "" : "," + summary.level;
  csv += ",error" + matchingHeader() + kAPHeader + (summary.level.empty() ? "" : ",level") + "\n";
  for (const auto& p : summary.pages) {
    csv += std::to_string(p.position) + ',' + csvField(p.image) + ',' + csvField(p.groundTruth) +
           ',' + csvField(p.result) + ',' + csvField(p.report);
    for (const auto& field : kSummaryFigureFields)
      csv += ',' + (p.error.empty() ? formatCsvNumber(p.figures.*field.value) : std::string());
    csv += ',' + csvField(p.error) +
           matchingCells(p.ink, p.matching, p.error.empty() && p.matchingKnown, false) +
           apCells(p.error.empty() && p.averagePrecision ? &*p.averagePrecision : nullptr) +
           levelCell + '\n';
  }
  return csv;
}

std::string datasetCsv(const DatasetSummary& summary) {
  int evaluated = 0;
  for (const auto& p : summary.pages) evaluated += p.error.empty() ? 1 : 0;
  std::string csv = "row,pages";
  for (const auto& field : kSummaryFigureFields) csv += std::string(",") + field.name;
  const std::string levelCell = summary.level.empty() ? "" : "," + summary.level;
  csv += matchingHeader() + kAPHeader + (summary.level.empty() ? "" : ",level") + "\n";
  const SummaryFigures micro = microFigures(summary.pages);
  const MacroFigures macro = macroFigures(summary.pages);
  const MatchingTotals microMatched = microMatching(summary.pages, summary.matchThreshold);
  const MacroMatching macroMatched = macroMatching(summary.pages);
  csv += "micro," + std::to_string(evaluated);
  for (const auto& field : kSummaryFigureFields) csv += ',' + formatCsvNumber(micro.*field.value);
  csv += matchingCells(microMatched.ink, microMatched.matching, true, false);
  if (summary.apArea) {
    const AveragePrecision pooled = datasetAveragePrecision(summary.pages, *summary.apArea);
    csv += apCells(&pooled);
  } else {
    csv += apCells(nullptr);
  }
  csv += levelCell;
  csv += "\nmacro," + std::to_string(evaluated);
  for (const auto& field : kSummaryFigureFields)
    csv += ',' + (field.ratio ? formatCsvNumber(macro.figures.*field.value) : std::string());
  csv += matchingCells(macroMatched.ink, macroMatched.matching, true, true);
  // AP pools the pages' regions; it has no mean of the pages' figures.
  csv += apCells(nullptr) + levelCell;
  return csv + "\n";
}

}  // namespace segscore
