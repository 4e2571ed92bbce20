#include "dataset/summary_csv.h"

#include "dataset/baseline_summary.h"
#include "dataset/dataset_totals.h"
#include "dataset/reading_order_totals.h"
#include "dataset/summary_columns.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace segscore {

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

namespace {

std::string csvCell(const ColumnCell& cell) {
  if (const auto* number = std::get_if<double>(&cell)) return formatCsvNumber(*number);
  if (const auto* whole = std::get_if<std::int64_t>(&cell)) return std::to_string(*whole);
  if (const auto* text = std::get_if<std::string>(&cell)) return csvField(*text);
  return "";
}

std::string csvHeader(const std::vector<const SummaryColumn*>& columns) {
  std::string header;
  for (const SummaryColumn* c : columns)
    header += (header.empty() ? "" : ",") + std::string(c->key);
  return header;
}

// One line's cells. The macro row averages only the ratios: its counts and pooled figures are
// empty.
std::string csvCells(const std::vector<const SummaryColumn*>& columns, const ColumnRow& row,
                     bool macro = false) {
  std::string cells;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const ColumnKind kind = columns[c]->kind;
    if (c) cells += ',';
    if (!macro || kind == ColumnKind::kName || kind == ColumnKind::kRatio)
      cells += csvCell(columns[c]->value(row));
  }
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
  const auto columns =
      columnsShownIn(summary.level == kBaselineLevel ? kBaselineSummaryCsv : kSummaryCsv);
  // The level is a last column only at another level than the regions, so that the summaries
  // of a run by regions keep the columns users' scripts read.
  const std::string levelCell = summary.level.empty() ? "" : "," + summary.level;
  std::string csv = csvHeader(columns) + (summary.level.empty() ? "" : ",level") + "\n";
  for (const auto& p : summary.pages) csv += csvCells(columns, pageColumnRow(p)) + levelCell + '\n';
  return csv;
}

std::string datasetCsv(const DatasetSummary& summary) {
  int evaluated = 0;
  for (const auto& p : summary.pages) evaluated += p.error.empty() ? 1 : 0;
  const auto columns = columnsShownIn(kDatasetCsv);
  const std::string levelCell = summary.level.empty() ? "" : "," + summary.level;
  std::string csv = csvHeader(columns) + (summary.level.empty() ? "" : ",level") + "\n";
  if (summary.level == kBaselineLevel) {
    const auto baselineColumns = columnsShownIn(kBaselineDatasetCsv);
    csv = csvHeader(baselineColumns) + ",level\n";
    for (const BaselineDatasetRow& r : baselineDatasetRows(summary)) {
      ColumnRow row;
      row.rowName = r.name;
      row.pages = r.pages;
      row.baselines = &r.figures;
      csv += csvCells(baselineColumns, row) + levelCell + '\n';
    }
    return csv;
  }

  const SummaryFigures micro = microFigures(summary.pages);
  const MatchingTotals microMatched = microMatching(summary.pages, summary.matchThreshold);
  std::optional<AveragePrecision> pooled;
  if (summary.apArea) pooled = summaryAveragePrecision(summary);
  ColumnRow microRow{
      nullptr, &micro,   &microMatched.ink, &microMatched.matching, pooled ? &*pooled : nullptr,
      "micro", evaluated};
  const ReadingOrderFigures microOrder = microReadingOrder(summary.pages);
  microRow.readingOrder = &microOrder;
  csv += csvCells(columns, microRow) + levelCell + '\n';

  const MacroFigures macro = macroFigures(summary.pages);
  const MacroMatching macroMatched = macroMatching(summary.pages);
  ColumnRow macroRow{nullptr, &macro.figures, &macroMatched.ink, &macroMatched.matching,
                     nullptr, "macro",        evaluated};
  const MacroReadingOrder macroOrder = macroReadingOrder(summary.pages);
  macroRow.readingOrder = &macroOrder.means;
  return csv + csvCells(columns, macroRow, true) + levelCell + '\n';
}

}  // namespace segscore
