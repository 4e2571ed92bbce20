// The columns of the summaries: every value of a page's row and of the dataset's micro and
// macro rows, with where each is shown. summary.csv and dataset.csv take their header and
// cells from this list in its order; the HTML report's figure tables and its table of pages
// (and the keys of the JSON its script reads) take theirs from it in their ranks' order.
#pragma once

#include "dataset/dataset_summary.h"

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace segscore {

// What a column is, which says what the dataset's rows hold in it.
enum class ColumnKind {
  kName,    // what the row is (its position, names, error): written in every row that has it
  kCount,   // summed over the pages in the micro row; not averaged, so empty in the macro row
  kRatio,   // from the sums in the micro row; the mean of the pages' in the macro row
  kFigure,  // of the pages' detections pooled in the micro row; empty in the macro row
};

// Where a column is shown (bits of SummaryColumn::shownIn).
enum ColumnPlace : unsigned {
  kSummaryCsv = 1,      // summary.csv, a page a line
  kDatasetCsv = 2,      // dataset.csv, the micro and macro rows
  kFigureTables = 4,    // the HTML figure tables: a page's every one, the dataset's ratios
  kPageTable = 8,       // report.html's table of pages, a column each
  kPageTableData = 16,  // in the JSON of that table's rows only (the image's link)
  kSummaryLines = 32,   // the lines a batch prints: set for the columns with a summaryLine
  // At the level of baselines, in place of the first two.
  kBaselineSummaryCsv = 64,
  kBaselineDatasetCsv = 128,
};

// What one row holds, for the columns' values: a page's (page set; the rest null when it
// failed, and matching null when it has no region matching) or one of the dataset's rows
// (page null, rowName and pages set). At the level of baselines only baselines is set besides
// page, rowName and pages: a page's baseline figures, or a dataset row's.
struct ColumnRow {
  const PageRow* page = nullptr;
  const SummaryFigures* figures = nullptr;
  const InkFigures* ink = nullptr;  // with matching: both set or both null
  const RegionMatching* matching = nullptr;
  const AveragePrecision* averagePrecision = nullptr;
  const char* rowName = "";  // "micro" or "macro"
  int pages = 0;             // the pages a dataset row counts
  const BaselinePageTotals* baselines = nullptr;
  // The reading-order figures (a page's, or a dataset row's); null when the row has none.
  const ReadingOrderFigures* readingOrder = nullptr;
};

// One cell: none (empty in CSV, null in JSON), a number (NaN as none), a whole number or a text.
using ColumnCell = std::variant<std::monostate, double, std::int64_t, std::string>;

struct SummaryColumn {
  const char* key;     // its CSV header and its key in the page table's JSON
  const char* header;  // its name in the HTML report's tables
  ColumnKind kind;
  std::function<ColumnCell(const ColumnRow&)> value;
  unsigned shownIn;       // ColumnPlace bits
  int figureRank = 0;     // its place in the figure tables (1 first); 0 with kFigureTables: none
  int pageTableRank = 0;  // its place in the page table and its JSON (1 first)
  bool text = false;      // text that wraps: left-aligned in the HTML tables
  const char* summaryLine = nullptr;  // with kSummaryLines: the printed line it is a value of
};

// Every column, in the order of the CSV files.
const std::vector<SummaryColumn>& summaryColumns();

// The columns shown in any of places (ColumnPlace bits): in list order for the CSV files, by
// their ranks for the HTML tables.
std::vector<const SummaryColumn*> columnsShownIn(unsigned places);

// The values of the summary line named line ("ink text", "regions", "pixel", "block") for row,
// in the columns' order; NaN where the row has none.
std::vector<double> summaryLineValues(const std::string& line, const ColumnRow& row);

// A page's row (its figures only when it did not fail, region matching only when it has it).
ColumnRow pageColumnRow(const PageRow& page);

}  // namespace segscore
