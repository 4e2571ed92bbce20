/*
 * Turns the rows of evaluated pages into the dataset's figures, and writes and reads them as CSV
 * and JSON. Micro figures add up the pages' counts and take the ratios from the sums; macro
 * figures average the pages' own ratios; average precision pools the detections. Failed pages,
 * known by a non-empty error, are listed but stay out of the figures. pageRowJson and
 * pageRowFromJson mirror each other, so a key changed in one has to change in the other.
 * mergeSummaries joins the summaries of shards by their rows alone, and the totals are computed
 * again when the result is written.
 */
#include "dataset/dataset_summary.h"

#include "evaluation/figure_arithmetic.h"
#include "outputs/ap_json.h"
#include "outputs/json_text.h"
#include "outputs/match_json.h"
#include "outputs/page_json.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>

namespace segscore {

using nlohmann::ordered_json;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The mean of one page's averages weighted by their region counts.
double weightedMean(const std::vector<PageRow>& pages, double SummaryFigures::*figure,
                    int PageRow::*regions) {
  // Two pages with averages 1.0 and 2.0 over 10 and 30 regions give (10 + 60) / 40 = 1.75, where a
  // plain mean would give 1.5.
  double sum = 0;
  double count = 0;
  for (const auto& p : pages) {
    // A page without such regions must be skipped, not merely weighted by 0: if its average is
    // NaN, NaN times 0 is NaN and would spoil the whole sum.
    if (!p.error.empty() || p.*regions == 0) continue;
    sum += p.figures.*figure * p.*regions;
    count += p.*regions;
  }
  // With no regions to weigh by, this is 0 / 0 in doubles, which gives NaN, the mark for an
  // undefined figure.
  return sum / count;
}

// The apostrophe is put in first and the quoting works on the result, so the two combine: =a,"b"
// becomes "'=a,""b""". A field without comma, quote or line break is given without quotes, and an
// empty one stays empty.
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

// unreadGroupsFromJson reads this back. An empty readWith is written as null, not left out, since
// the reader demands the key.
ordered_json unreadGroupJson(const UnreadGroup& group) {
  ordered_json elements = ordered_json::object();
  for (const auto& [what, count] : group.elements) elements[what] = count;
  return {{"elements", std::move(elements)},
          {"reason", group.reason},
          {"readWith", group.readWith.empty() ? ordered_json() : ordered_json(group.readWith)}};
}

// The "notRead" object of the two sides' groups (with the pages that have each, when given),
// each side only when it has any.
ordered_json notReadJson(const std::vector<UnreadGroup>& groundTruth,
                         const std::vector<UnreadGroup>& result,
                         const std::vector<int>* groundTruthPages = nullptr,
                         const std::vector<int>* resultPages = nullptr) {
  ordered_json notRead = ordered_json::object();
  // pages runs parallel to groups: entry g is the number of pages that have group g. A page's own
  // row passes none, so its groups carry no "pages" key.
  const auto side = [&notRead](const char* name, const std::vector<UnreadGroup>& groups,
                               const std::vector<int>* pages) {
    if (groups.empty()) return;
    ordered_json list = ordered_json::array();
    for (std::size_t g = 0; g < groups.size(); ++g) {
      list.push_back(unreadGroupJson(groups[g]));
      if (pages) list.back()["pages"] = (*pages)[g];
    }
    notRead[name] = std::move(list);
  };
  side("groundTruth", groundTruth, groundTruthPages);
  side("result", result, resultPages);
  return notRead;
}

}  // namespace

// The order of the assignments is the order of the keys in the file, as ordered_json keeps it. A
// failed page's row ends with its error and has no figures, and pageRowFromJson stops at the same
// point.
ordered_json pageRowJson(const PageRow& page) {
  ordered_json row;
  row["position"] = page.position;
  row["image"] = page.image;
  row["groundTruth"] = page.groundTruth;
  row["result"] = page.result;
  if (!page.error.empty()) {
    row["error"] = page.error;
    return row;
  }
  row["report"] = page.report;
  row["gtTextRegions"] = page.gtTextRegions;
  row["gtNonTextRegions"] = page.gtNonTextRegions;
  row["figures"] = figuresToJson(page.figures);
  if (!page.warnings.empty()) row["warnings"] = page.warnings;
  if (page.matchingKnown) {
    row["inkFigures"] = inkFiguresToJson(page.ink);
    row["regionMatching"] = regionMatchingToJson(page.matching);
  }
  // Only where there is something to say: the rows of pages read whole keep their bytes.
  if (!page.unreadGroundTruth.empty() || !page.unreadResult.empty())
    row["notRead"] = notReadJson(page.unreadGroundTruth, page.unreadResult);
  if (page.averagePrecision)
    row["averagePrecision"] = averagePrecisionToJson(
        *page.averagePrecision, apCategoriesName(page.averagePrecision->byKind), true);
  return row;
}

namespace {

// A missing key and a value of another type both become a runtime_error that names the key. With T
// = ordered_json the value is taken as it is, so only its presence is checked and the caller has
// to check its kind.
template <typename T>
T member(const ordered_json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) throw std::runtime_error(std::string("\"") + key + "\" is missing");
  try {
    return it->get<T>();
  } catch (const nlohmann::json::exception&) {
    throw std::runtime_error(std::string("\"") + key + "\" has the wrong type");
  }
}

// A whole number from least to most. nlohmann's get<int>() would narrow 4294967297 to 1 and
// take 2.5 as 2, so the JSON value's own kind and range are checked first.
int wholeNumber(const ordered_json& object, const char* key, long long least, long long most) {
  const auto value = member<ordered_json>(object, key);
  bool fits = false;
  // nlohmann parses a whole number without a minus sign as unsigned and one with it as signed, and
  // is_number_integer is true for both, so the unsigned test comes first. A value such as 2.5
  // matches neither and does not fit.
  if (value.is_number_unsigned()) {
    const std::uint64_t v = value.get<std::uint64_t>();
    // The upper bound is tested before v is cast: 18446744073709551615 would turn into -1 as a
    // long long. most must not be negative, or its own cast would become a huge bound.
    fits = v <= static_cast<std::uint64_t>(most) && static_cast<long long>(v) >= least;
  } else if (value.is_number_integer()) {
    const std::int64_t v = value.get<std::int64_t>();
    fits = v >= least && v <= most;
  }
  if (!fits)
    throw std::runtime_error(std::string("\"") + key + "\": " + value.dump() +
                             " is not a whole number from " + std::to_string(least) + " to " +
                             std::to_string(most));
  return static_cast<int>(value.get<std::int64_t>());
}

constexpr long long kMostInt = std::numeric_limits<int>::max();

// The groups of one side of a "notRead" object; none when the side is absent.
std::vector<UnreadGroup> unreadGroupsFromJson(const ordered_json& notRead, const char* side) {
  std::vector<UnreadGroup> groups;
  if (!notRead.contains(side)) return groups;
  const auto list = member<ordered_json>(notRead, side);
  if (!list.is_array()) throw std::runtime_error(std::string("\"") + side + "\" is not a list");
  for (const auto& item : list) {
    if (!item.is_object()) throw std::runtime_error(std::string("\"") + side + "\": not an object");
    UnreadGroup group;
    group.reason = member<std::string>(item, "reason");
    // The key has to be there, but null is allowed and leaves readWith empty, as unreadGroupJson
    // writes it.
    const auto readWith = member<ordered_json>(item, "readWith");
    if (!readWith.is_null()) group.readWith = member<std::string>(item, "readWith");
    const auto elements = member<ordered_json>(item, "elements");
    if (!elements.is_object()) throw std::runtime_error("\"elements\" is not an object");
    // The loop supplies the names; wholeNumber looks the count up again by name so that its
    // message can tell which element is wrong. A count below 1 is refused.
    for (const auto& [what, count] : elements.items()) {
      (void)count;
      group.elements.emplace_back(what, wholeNumber(elements, what.c_str(), 1, kMostInt));
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

}  // namespace

// Reads what pageRowJson writes. Its own errors name the key but neither the page nor the file,
// which parseSummaryJson adds. Keys that are not asked for are ignored.
PageRow pageRowFromJson(const ordered_json& row, int listPages) {
  if (!row.is_object()) throw std::runtime_error("a page is not an object");
  PageRow page;
  page.position = wholeNumber(row, "position", 1, listPages);
  page.image = member<std::string>(row, "image");
  page.groundTruth = member<std::string>(row, "groundTruth");
  page.result = member<std::string>(row, "result");
  if (row.contains("error")) {
    page.error = member<std::string>(row, "error");
    // An empty error is how the rest of the code knows a page that succeeded, so such a row would
    // pass for a page with figures though none were read.
    if (page.error.empty()) throw std::runtime_error("\"error\" is empty");
    return page;
  }
  page.report = member<std::string>(row, "report");
  page.gtTextRegions = wholeNumber(row, "gtTextRegions", 0, kMostInt);
  page.gtNonTextRegions = wholeNumber(row, "gtNonTextRegions", 0, kMostInt);
  page.figures = figuresFromJson(member<ordered_json>(row, "figures"));
  if (row.contains("warnings")) page.warnings = member<std::vector<std::string>>(row, "warnings");
  // Rows made without matching have neither key and are accepted. One key alone makes the row
  // claim matching, and the missing other is then an error.
  page.matchingKnown = row.contains("inkFigures") || row.contains("regionMatching");
  if (page.matchingKnown) {
    page.ink = inkFiguresFromJson(member<ordered_json>(row, "inkFigures"));
    page.matching = regionMatchingFromJson(member<ordered_json>(row, "regionMatching"));
  }
  if (row.contains("notRead")) {
    const auto notRead = member<ordered_json>(row, "notRead");
    if (!notRead.is_object()) throw std::runtime_error("\"notRead\" is not an object");
    page.unreadGroundTruth = unreadGroupsFromJson(notRead, "groundTruth");
    page.unreadResult = unreadGroupsFromJson(notRead, "result");
  }
  if (row.contains("averagePrecision")) {
    const auto ap = member<ordered_json>(row, "averagePrecision");
    if (!ap.is_object()) throw std::runtime_error("\"averagePrecision\" is not an object");
    APArea area = APArea::kInk;
    if (!apAreaFromName(member<std::string>(ap, "area"), area))
      throw std::runtime_error("\"averagePrecision\": \"area\" is neither \"ink\" nor \"outline\"");
    const std::string categories = member<std::string>(ap, "categories");
    if (categories != apCategoriesName(true) && categories != apCategoriesName(false))
      throw std::runtime_error(std::string("\"averagePrecision\": \"categories\" is neither \"") +
                               apCategoriesName(true) + "\" nor \"" + apCategoriesName(false) +
                               "\"");
    // The figures are computed again from the stored detections and not read from the row, so they
    // rest on the same data that datasetAveragePrecision pools. averagePrecisionOf is not given
    // the categories, so byKind is set afterwards.
    page.averagePrecision = averagePrecisionOf(
        detectionsFromJson(member<ordered_json>(ap, "detections"), "\"averagePrecision\": "), area);
    page.averagePrecision->byKind = categories == apCategoriesName(true);
  }
  return page;
}

// Adds up one side's groups over the pages that did not fail. totals.pages runs parallel to
// totals.groups, so addUnread must leave the groups already there in place and put new ones at the
// end. Group A on page 1 and groups A and B on page 2 give page counts 2 and 1.
UnreadTotals unreadTotals(const std::vector<PageRow>& pages,
                          std::vector<UnreadGroup> PageRow::*side) {
  UnreadTotals totals;
  for (const auto& p : pages) {
    if (!p.error.empty()) continue;
    addUnread(totals.groups, p.*side);
    totals.pages.resize(totals.groups.size(), 0);
    // A page counts once in each group it adds to.
    for (const UnreadGroup& group : p.*side)
      for (std::size_t g = 0; g < totals.groups.size(); ++g)
        if (totals.groups[g].reason == group.reason && totals.groups[g].readWith == group.readWith)
          ++totals.pages[g];
  }
  return totals;
}

// Computes the figures once from the pooled detections, so the result is not the mean of the
// pages' average precisions. byKind stays true only if it is true for each page pooled; with no
// such page it is true as well.
AveragePrecision datasetAveragePrecision(const std::vector<PageRow>& pages, APArea area) {
  Detections pooled;
  bool byKind = true;
  for (const PageRow& p : pages) {
    if (!p.error.empty() || !p.averagePrecision) continue;
    poolDetections(pooled, p.averagePrecision->detections);
    byKind = byKind && p.averagePrecision->byKind;
  }
  AveragePrecision ap = averagePrecisionOf(std::move(pooled), area);
  ap.byKind = byKind;
  return ap;
}

// Looks just at the pages that have average precision. Kinds on some and classes on others give
// kMixedCategories. With neither, classes is false and the text is that of kinds, which agrees
// with byKind in datasetAveragePrecision.
std::string apCategoriesText(const std::vector<PageRow>& pages) {
  bool kinds = false, classes = false;
  for (const PageRow& p : pages) {
    if (!p.error.empty() || !p.averagePrecision) continue;
    (p.averagePrecision->byKind ? kinds : classes) = true;
  }
  return kinds && classes ? kMixedCategories : apCategoriesName(!classes);
}

// Sums the count fields first and derives the ratios last, because setLevelRatios works on the
// totals. The two averages cannot be had by adding, so they are means weighted by the pages'
// region counts.
SummaryFigures microFigures(const std::vector<PageRow>& pages) {
  SummaryFigures sum;
  for (const auto& field : kSummaryFigureFields)
    if (!field.ratio)
      for (const auto& p : pages)
        if (p.error.empty()) sum.*field.value += p.figures.*field.value;
  sum.avgBPRText = weightedMean(pages, &SummaryFigures::avgBPRText, &PageRow::gtTextRegions);
  sum.avgBPRNonText =
      weightedMean(pages, &SummaryFigures::avgBPRNonText, &PageRow::gtNonTextRegions);
  setLevelRatios(sum);
  return sum;
}

// A page with 1 of 2 and one with 90 of 100 give a macro ratio of (0.5 + 0.9) / 2 = 0.7, while the
// micro one is 91 / 102, about 0.89. pagesCounted is indexed like kSummaryFigureFields, and its
// entries for count fields stay 0.
MacroFigures macroFigures(const std::vector<PageRow>& pages) {
  MacroFigures macro;
  macro.pagesCounted.assign(kSummaryFigureFields.size(), 0);
  for (std::size_t f = 0; f < kSummaryFigureFields.size(); ++f) {
    const auto& field = kSummaryFigureFields[f];
    if (!field.ratio) continue;
    double sum = 0;
    int count = 0;
    for (const auto& p : pages) {
      // An undefined ratio leaves the page out of the sum and the count alike: 0.5, NaN and 0.9
      // give 1.4 / 2 = 0.7 with 2 pages counted. Taken as 0 it would pull the mean down to about
      // 0.47.
      if (!p.error.empty() || std::isnan(p.figures.*field.value)) continue;
      sum += p.figures.*field.value;
      ++count;
    }
    macro.figures.*field.value = count == 0 ? kNaN : sum / count;
    macro.pagesCounted[f] = count;
  }
  return macro;
}

// threshold is recorded in the result and decides nothing here. The ratios are set after the loop,
// once the counts are complete.
MatchingTotals microMatching(const std::vector<PageRow>& pages, double threshold) {
  MatchingTotals totals;
  totals.matching.threshold = threshold;
  for (const auto& p : pages) {
    if (!p.error.empty() || !p.matchingKnown) continue;
    addInkCounts(totals.ink, p.ink);
    addMatchingCounts(totals.matching, p.matching);
  }
  setInkRatios(totals.ink);
  setMatchingRatios(totals.matching);
  return totals;
}

namespace {

// Every ratio of the ink figures and of region matching, to average them over pages.
using InkRatio = double InkClassFigures::*;
// A ratio that is not listed here is missing from the macro figures without any error, as
// macroMatching goes by these lists. The ink's meanIoU belongs to InkFigures, not to a class, and
// is averaged on its own there.
constexpr InkRatio kInkRatios[] = {&InkClassFigures::recall, &InkClassFigures::precision,
                                   &InkClassFigures::IoU, &InkClassFigures::F1};
using MatchingRatio = double RegionMatching::*;
constexpr MatchingRatio kMatchingRatios[] = {&RegionMatching::recall, &RegionMatching::precision,
                                             &RegionMatching::F1, &RegionMatching::meanIoU};

// The mean of value over the pages that did not fail where it is defined, and their number.
template <typename Value>
void averagePages(const std::vector<PageRow>& pages, Value value, double& mean, double& counted) {
  double sum = 0;
  int count = 0;
  for (const auto& p : pages) {
    if (!p.error.empty() || !p.matchingKnown) continue;
    const double v = value(p);
    if (std::isnan(v)) continue;
    sum += v;
    ++count;
  }
  mean = count == 0 ? kNaN : sum / count;
  // Stored as a double, though it is a count: macroMatching keeps it in a second struct of the
  // same type as the means, where a ratio's place holds the number of pages behind it.
  counted = count;
}

}  // namespace

// The same member pointer picks the ratio in the page, in the means and in the page counts, so the
// three stay in step: the count for ink.text.recall is in inkPages.text.recall.
MacroMatching macroMatching(const std::vector<PageRow>& pages) {
  MacroMatching macro;
  for (const InkRatio ratio : kInkRatios) {
    averagePages(
        pages, [&](const PageRow& p) { return p.ink.text.*ratio; }, macro.ink.text.*ratio,
        macro.inkPages.text.*ratio);
    averagePages(
        pages, [&](const PageRow& p) { return p.ink.nonText.*ratio; }, macro.ink.nonText.*ratio,
        macro.inkPages.nonText.*ratio);
  }
  averagePages(
      pages, [](const PageRow& p) { return p.ink.meanIoU; }, macro.ink.meanIoU,
      macro.inkPages.meanIoU);
  for (const MatchingRatio ratio : kMatchingRatios)
    averagePages(
        pages, [&](const PageRow& p) { return p.matching.*ratio; }, macro.matching.*ratio,
        macro.matchingPages.*ratio);
  return macro;
}

namespace {

// Region matching's columns of summary.csv and dataset.csv, after today's.
struct MatchingColumn {
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture. Both structs are
  // passed to give the columns one signature, though a column reads just one of them.
  double (*value)(const InkFigures& ink, const RegionMatching& matching);
  bool ratio;  // averaged in the macro row; a count is left empty there
};

double statusCount(const StatusTally* tallies, MatchStatus status) {
  return static_cast<double>(tallies[static_cast<int>(status)].count);
}

// The table's order is the order of the columns, for the header and the cells alike, so a new
// entry extends both at once. One put in the middle shifts the later columns.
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
       // The gt columns read the tallies of the ground truth's regions, the result columns further
       // down those of the result's. kMisclassified therefore gives two columns with counts of
       // their own.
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
  // A cell left empty still gets its comma, so rows keep the header's number of columns.
  // ratiosOnly is set for the macro row, where regionF1 can be filled and gtMissed is empty.
  std::string cells;
  for (const MatchingColumn& c : kMatchingColumns)
    cells += ',' + (known && (c.ratio || !ratiosOnly) ? formatCsvNumber(c.value(ink, matching))
                                                      : std::string());
  return cells;
}

// Average precision's columns, after region matching's: a page's own figures, the dataset's
// pooled ones (as the dataset's summary.json gives them).
constexpr const char* kAPHeader = ",mAP,mAP50,mAP75,mAR";

// Null stands for no average precision: a failed page, a page without it, or the macro row. Four
// commas open four empty cells, one for each name in kAPHeader, so the two must change together.
std::string apCells(const AveragePrecision* ap) {
  if (!ap) return ",,,,";
  std::string cells;
  for (const double v : {ap->mAP, ap->mAP50, ap->mAP75, ap->mAR}) cells += ',' + formatCsvNumber(v);
  return cells;
}

}  // namespace

// std::to_chars without a precision gives the shortest text that reads back as the same double,
// whatever the locale: 0.1 gives 0.1 and 3.0 gives 3. Such text fits well within 64 characters, so
// the error code is not looked at.
std::string formatCsvNumber(double value) {
  if (std::isnan(value)) return "";
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// One line for each page in summary.pages, failed ones included. The cells must follow the
// header's order: the page's names, the figures, the error, matching, average precision and, where
// set, the level.
std::string summaryCsv(const DatasetSummary& summary) {
  std::string csv = "position,image,groundTruth,result,report";
  for (const auto& field : kSummaryFigureFields) csv += std::string(",") + field.name;
  // The level is a last column only at another level than the regions, so that the summaries
  // of a run by regions keep the columns users' scripts read.
  const std::string levelCell = summary.level.empty() ? "" : "," + summary.level;
  csv += ",error" + matchingHeader() + kAPHeader + (summary.level.empty() ? "" : ",level") + "\n";
  for (const auto& p : summary.pages) {
    // Names and messages go through csvField; numbers do not, since a leading minus would get an
    // apostrophe and turn the number into text.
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

// Writes a micro and a macro row under one header. The pages cell is the number of evaluated pages
// in both, even where a macro ratio was defined on fewer; summaryJson gives those numbers in
// pagesCounted.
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

// listDigest, shard, classes and level are left out when empty, and parseSummaryJson then leaves
// the field at its default. The keys stand in the order they are set here.
std::string summaryJson(const DatasetSummary& summary) {
  int failed = 0;
  for (const auto& p : summary.pages) failed += p.error.empty() ? 0 : 1;
  const int evaluated = static_cast<int>(summary.pages.size()) - failed;

  ordered_json json;
  json["listPages"] = summary.listPages;
  if (!summary.listDigest.empty()) json["listDigest"] = summary.listDigest;
  if (!summary.shard.empty()) json["shard"] = summary.shard;
  if (!summary.classes.empty()) json["classes"] = summary.classes;
  if (!summary.level.empty()) json["level"] = summary.level;
  if (summary.incomplete) json["incomplete"] = true;
  json["evaluatedPages"] = evaluated;
  json["failedPages"] = failed;
  json["matchThreshold"] = numberOrNull(summary.matchThreshold);
  const MatchingTotals microMatched = microMatching(summary.pages, summary.matchThreshold);
  json["micro"] = {{"pages", evaluated},
                   {"figures", figuresToJson(microFigures(summary.pages))},
                   {"inkFigures", inkFiguresToJson(microMatched.ink)},
                   {"regionMatching", regionMatchingToJson(microMatched.matching)}};

  const MacroFigures macro = macroFigures(summary.pages);
  ordered_json means = ordered_json::object(), counted = ordered_json::object();
  // The means and their page counts get the same field names in two objects. JSON has no NaN, so
  // an undefined mean goes through numberOrNull, and its count is 0.
  for (std::size_t f = 0; f < kSummaryFigureFields.size(); ++f) {
    const auto& field = kSummaryFigureFields[f];
    if (!field.ratio) continue;
    means[field.name] = numberOrNull(macro.figures.*field.value);
    counted[field.name] = macro.pagesCounted[f];
  }
  const MacroMatching macroMatched = macroMatching(summary.pages);
  json["macro"] = {{"pages", evaluated},
                   {"figures", means},
                   {"pagesCounted", counted},
                   {"inkFigures", inkRatiosToJson(macroMatched.ink)},
                   {"regionMatching", matchingRatiosToJson(macroMatched.matching)},
                   {"matchingPagesCounted",
                    {{"inkFigures", inkRatiosToJson(macroMatched.inkPages, true)},
                     {"regionMatching", matchingRatiosToJson(macroMatched.matchingPages, true)}}}};
  const UnreadTotals groundTruth = unreadTotals(summary.pages, &PageRow::unreadGroundTruth);
  const UnreadTotals result = unreadTotals(summary.pages, &PageRow::unreadResult);
  if (!groundTruth.groups.empty() || !result.groups.empty())
    json["notRead"] =
        notReadJson(groundTruth.groups, result.groups, &groundTruth.pages, &result.pages);

  json["pages"] = ordered_json::array();
  for (const auto& p : summary.pages) json["pages"].push_back(pageRowJson(p));
  // After the keys of summaries made before it, so that those keep their bytes.
  if (summary.apArea)
    json["averagePrecision"] = averagePrecisionToJson(
        datasetAveragePrecision(summary.pages, *summary.apArea), apCategoriesText(summary.pages));
  return jsonText(json);
}

// Reads the settings and the rows and passes over the totals: micro, macro, evaluatedPages and
// failedPages are not checked, because they follow from the rows and are computed again when the
// summary is written.
DatasetSummary parseSummaryJson(const std::string& text, const std::string& sourceName) {
  try {
    const ordered_json json = ordered_json::parse(text);
    if (!json.is_object()) throw std::runtime_error("not a segscore summary");
    DatasetSummary summary;
    summary.listPages = wholeNumber(json, "listPages", 1, kMostInt);
    if (json.contains("listDigest")) summary.listDigest = member<std::string>(json, "listDigest");
    if (json.contains("shard")) summary.shard = member<std::string>(json, "shard");
    if (json.contains("classes")) summary.classes = member<std::string>(json, "classes");
    if (json.contains("level")) summary.level = member<std::string>(json, "level");
    if (json.contains("incomplete")) summary.incomplete = member<bool>(json, "incomplete");
    // A summary made without region matching has no threshold: NaN, which merge refuses.
    summary.matchThreshold = json.contains("matchThreshold") && !json["matchThreshold"].is_null()
                                 ? member<double>(json, "matchThreshold")
                                 : kNaN;
    // A summary made without average precision has no area: none, which merge refuses.
    summary.apArea.reset();
    if (json.contains("averagePrecision")) {
      const auto ap = member<ordered_json>(json, "averagePrecision");
      APArea area = APArea::kInk;
      if (!ap.is_object() || !apAreaFromName(member<std::string>(ap, "area"), area))
        throw std::runtime_error("\"averagePrecision\": no \"area\" of \"ink\" or \"outline\"");
      summary.apArea = area;
    }
    const auto pages = member<ordered_json>(json, "pages");
    if (!pages.is_array()) throw std::runtime_error("\"pages\" is not a list");
    for (const auto& row : pages) {
      try {
        summary.pages.push_back(pageRowFromJson(row, summary.listPages));
      } catch (const std::exception& e) {
        // The number is the row's place in the "pages" list, not its list position, which may
        // itself be the wrong value. For the second row of a.json the message starts "a.json: page
        // 2: " once the outer handler has added the name.
        throw std::runtime_error("page " + std::to_string(summary.pages.size() + 1) + ": " +
                                 e.what());
      }
    }
    return summary;
  } catch (const nlohmann::json::exception& e) {
    // nlohmann's exceptions derive from std::exception and not from std::runtime_error, so they
    // need a handler of their own; either way the caller gets a runtime_error that starts with
    // sourceName.
    throw std::runtime_error(sourceName + ": not JSON: " + e.what());
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(sourceName + ": " + e.what());
  }
}

// The first shard sets what the others are compared with. sourceNames must run parallel to shards,
// as the messages take their names from it; at() throws if it is shorter. No shards give an empty
// summary, and a refusal throws before anything partly merged is returned.
DatasetSummary mergeSummaries(std::vector<DatasetSummary> shards,
                              const std::vector<std::string>& sourceNames) {
  DatasetSummary merged;
  if (shards.empty()) return merged;
  merged.listPages = shards[0].listPages;
  merged.classes = shards[0].classes;
  merged.level = shards[0].level;
  merged.listDigest = shards[0].listDigest;
  merged.matchThreshold = shards[0].matchThreshold;
  merged.apArea = shards[0].apArea;
  const auto digestText = [](const std::string& digest) {
    return digest.empty() ? std::string("none") : digest;
  };
  std::map<int, std::size_t> source;  // position -> the shard that holds it
  std::map<int, PageRow> byPosition;
  for (std::size_t s = 0; s < shards.size(); ++s) {
    const std::string& name = sourceNames.at(s);
    if (shards[s].classes != merged.classes)
      throw std::runtime_error(name + ": evaluated with other class rules than " + sourceNames[0]);
    if (shards[s].level != merged.level) {
      const auto levelOf = [](const std::string& level) {
        return level.empty() ? std::string("regions") : level;
      };
      throw std::runtime_error(name + ": evaluated at the level of " + levelOf(shards[s].level) +
                               ", " + sourceNames[0] + " at the level of " + levelOf(merged.level));
    }
    if (shards[s].listPages != merged.listPages)
      throw std::runtime_error(name + ": a list of " + std::to_string(shards[s].listPages) +
                               " pages, but " + sourceNames[0] + " has " +
                               std::to_string(merged.listPages));
    if (shards[s].listDigest != merged.listDigest)
      throw std::runtime_error(name + ": a shard of another list than " + sourceNames[0] +
                               " (list digest " + digestText(shards[s].listDigest) + ", not " +
                               digestText(merged.listDigest) + ")");
    // Tested before the comparison below: NaN differs from everything, itself included, so two
    // summaries without a threshold would be told that their thresholds differ.
    if (std::isnan(shards[s].matchThreshold) || std::isnan(merged.matchThreshold))
      throw std::runtime_error((std::isnan(shards[s].matchThreshold) ? name : sourceNames[0]) +
                               ": made by a segscore without region matching (no "
                               "\"matchThreshold\"); evaluate its pages again");
    if (shards[s].matchThreshold != merged.matchThreshold)
      throw std::runtime_error(name + ": evaluated with another match threshold than " +
                               sourceNames[0]);
    // Has to come before the comparison below, which dereferences both optionals.
    if (!shards[s].apArea || !merged.apArea)
      throw std::runtime_error((!shards[s].apArea ? name : sourceNames[0]) +
                               ": made by a segscore without average precision (no "
                               "\"averagePrecision\"); evaluate its pages again");
    if (*shards[s].apArea != *merged.apArea)
      throw std::runtime_error(name + ": average precision measured on another --area than " +
                               sourceNames[0] + " (" + apAreaName(*shards[s].apArea) + ", not " +
                               apAreaName(*merged.apArea) + ")");
    // Refused here with its own advice; otherwise its absent pages could turn up below as a
    // missing shard.
    if (shards[s].incomplete)
      throw std::runtime_error(name +
                               ": the summary of an interrupted run (\"incomplete\"); finish "
                               "it with segscore batch --resume first");
    for (auto& page : shards[s].pages) {
      if (page.position < 1 || page.position > merged.listPages)
        throw std::runtime_error(name + ": page position " + std::to_string(page.position) +
                                 " outside the list of " + std::to_string(merged.listPages));
      // Catches a page given twice within one summary too, as source is filled while the shard is
      // read.
      if (const auto it = source.find(page.position); it != source.end())
        throw std::runtime_error(name + ": page " + std::to_string(page.position) + " is also in " +
                                 sourceNames[it->second]);
      source[page.position] = s;
      byPosition.emplace(page.position, std::move(page));
    }
  }
  // Positions are by now distinct and in range, so what is left to find is a gap. With pages 1 and
  // 3 of a list of 3, the message names page 2.
  for (int position = 1; position <= merged.listPages; ++position)
    if (!byPosition.count(position))
      throw std::runtime_error("page " + std::to_string(position) + " of " +
                               std::to_string(merged.listPages) +
                               " is in none of the summaries (a shard missing?)");
  // The map runs in ascending position, which puts the pages in list order whatever the order of
  // the shards.
  for (auto& [position, page] : byPosition) merged.pages.push_back(std::move(page));
  return merged;
}

}  // namespace segscore
