// The parts that report.html and the pages of the HTML report share.
#pragma once

#include "dataset/summary_columns.h"
#include "evaluation/average_precision.h"
#include "evaluation/match_figures.h"

#include <string>

namespace segscore {

// The document's start up to its body, with the report's style; bodyClass: the body's class
// ("page" for a page's view), empty for none.
std::string head(const std::string& title, const std::string& bodyClass = "");

// report.html's start up to its heading and the count of pages evaluated and failed (and
// the shard's place in its list).
std::string reportStart(const DatasetSummary& summary);

// Each side's regions by match status: "ground-truth regions 14: 12 matched, 2 missed, ...".
std::string statusCountsText(const RegionMatching& m);

// The average precision section: the figures of every kind and the curves of those with ground
// truth (a kind without any has no curve and no AP: its results are all false).
std::string averagePrecisionHtml(const AveragePrecision& ap, const std::string& categories);

// The class rules in force, as the summaries give them, the defaults said to be such.
std::string classRulesText(const std::string& given);

// A figure table's cell: the column's value of row as shown, ratios to four places and counts
// whole.
std::string shownCell(const SummaryColumn& column, const ColumnRow& row);

}  // namespace segscore
