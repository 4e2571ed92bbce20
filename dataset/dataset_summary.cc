#include "dataset/dataset_summary.h"

#include "evaluation/figure_arithmetic.h"
#include "outputs/json_text.h"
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
  double sum = 0;
  double count = 0;
  for (const auto& p : pages) {
    if (!p.error.empty() || p.*regions == 0) continue;
    sum += p.figures.*figure * p.*regions;
    count += p.*regions;
  }
  return sum / count;
}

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
  return row;
}

namespace {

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
  if (value.is_number_unsigned()) {
    const std::uint64_t v = value.get<std::uint64_t>();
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

}  // namespace

PageRow pageRowFromJson(const ordered_json& row, int listPages) {
  if (!row.is_object()) throw std::runtime_error("a page is not an object");
  PageRow page;
  page.position = wholeNumber(row, "position", 1, listPages);
  page.image = member<std::string>(row, "image");
  page.groundTruth = member<std::string>(row, "groundTruth");
  page.result = member<std::string>(row, "result");
  if (row.contains("error")) {
    page.error = member<std::string>(row, "error");
    if (page.error.empty()) throw std::runtime_error("\"error\" is empty");
    return page;
  }
  page.report = member<std::string>(row, "report");
  page.gtTextRegions = wholeNumber(row, "gtTextRegions", 0, kMostInt);
  page.gtNonTextRegions = wholeNumber(row, "gtNonTextRegions", 0, kMostInt);
  page.figures = figuresFromJson(member<ordered_json>(row, "figures"));
  if (row.contains("warnings")) page.warnings = member<std::vector<std::string>>(row, "warnings");
  return page;
}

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

MacroFigures macroFigures(const std::vector<PageRow>& pages) {
  MacroFigures macro;
  macro.pagesCounted.assign(kSummaryFigureFields.size(), 0);
  for (std::size_t f = 0; f < kSummaryFigureFields.size(); ++f) {
    const auto& field = kSummaryFigureFields[f];
    if (!field.ratio) continue;
    double sum = 0;
    int count = 0;
    for (const auto& p : pages) {
      if (!p.error.empty() || std::isnan(p.figures.*field.value)) continue;
      sum += p.figures.*field.value;
      ++count;
    }
    macro.figures.*field.value = count == 0 ? kNaN : sum / count;
    macro.pagesCounted[f] = count;
  }
  return macro;
}

std::string formatCsvNumber(double value) {
  if (std::isnan(value)) return "";
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

std::string summaryCsv(const DatasetSummary& summary) {
  std::string csv = "position,image,groundTruth,result,report";
  for (const auto& field : kSummaryFigureFields) csv += std::string(",") + field.name;
  csv += ",error\n";
  for (const auto& p : summary.pages) {
    csv += std::to_string(p.position) + ',' + csvField(p.image) + ',' + csvField(p.groundTruth) +
           ',' + csvField(p.result) + ',' + csvField(p.report);
    for (const auto& field : kSummaryFigureFields)
      csv += ',' + (p.error.empty() ? formatCsvNumber(p.figures.*field.value) : std::string());
    csv += ',' + csvField(p.error) + '\n';
  }
  return csv;
}

std::string datasetCsv(const DatasetSummary& summary) {
  int evaluated = 0;
  for (const auto& p : summary.pages) evaluated += p.error.empty() ? 1 : 0;
  std::string csv = "row,pages";
  for (const auto& field : kSummaryFigureFields) csv += std::string(",") + field.name;
  csv += "\n";
  const SummaryFigures micro = microFigures(summary.pages);
  const MacroFigures macro = macroFigures(summary.pages);
  csv += "micro," + std::to_string(evaluated);
  for (const auto& field : kSummaryFigureFields) csv += ',' + formatCsvNumber(micro.*field.value);
  csv += "\nmacro," + std::to_string(evaluated);
  for (const auto& field : kSummaryFigureFields)
    csv += ',' + (field.ratio ? formatCsvNumber(macro.figures.*field.value) : std::string());
  return csv + "\n";
}

std::string summaryJson(const DatasetSummary& summary) {
  int failed = 0;
  for (const auto& p : summary.pages) failed += p.error.empty() ? 0 : 1;
  const int evaluated = static_cast<int>(summary.pages.size()) - failed;

  ordered_json json;
  json["listPages"] = summary.listPages;
  if (!summary.listDigest.empty()) json["listDigest"] = summary.listDigest;
  if (!summary.shard.empty()) json["shard"] = summary.shard;
  if (!summary.classes.empty()) json["classes"] = summary.classes;
  if (summary.incomplete) json["incomplete"] = true;
  json["evaluatedPages"] = evaluated;
  json["failedPages"] = failed;
  json["micro"] = {{"pages", evaluated}, {"figures", figuresToJson(microFigures(summary.pages))}};

  const MacroFigures macro = macroFigures(summary.pages);
  ordered_json means = ordered_json::object(), counted = ordered_json::object();
  for (std::size_t f = 0; f < kSummaryFigureFields.size(); ++f) {
    const auto& field = kSummaryFigureFields[f];
    if (!field.ratio) continue;
    means[field.name] = numberOrNull(macro.figures.*field.value);
    counted[field.name] = macro.pagesCounted[f];
  }
  json["macro"] = {{"pages", evaluated}, {"figures", means}, {"pagesCounted", counted}};

  json["pages"] = ordered_json::array();
  for (const auto& p : summary.pages) json["pages"].push_back(pageRowJson(p));
  return jsonText(json);
}

DatasetSummary parseSummaryJson(const std::string& text, const std::string& sourceName) {
  try {
    const ordered_json json = ordered_json::parse(text);
    if (!json.is_object()) throw std::runtime_error("not a segscore summary");
    DatasetSummary summary;
    summary.listPages = wholeNumber(json, "listPages", 1, kMostInt);
    if (json.contains("listDigest")) summary.listDigest = member<std::string>(json, "listDigest");
    if (json.contains("shard")) summary.shard = member<std::string>(json, "shard");
    if (json.contains("classes")) summary.classes = member<std::string>(json, "classes");
    if (json.contains("incomplete")) summary.incomplete = member<bool>(json, "incomplete");
    const auto pages = member<ordered_json>(json, "pages");
    if (!pages.is_array()) throw std::runtime_error("\"pages\" is not a list");
    for (const auto& row : pages) {
      try {
        summary.pages.push_back(pageRowFromJson(row, summary.listPages));
      } catch (const std::exception& e) {
        throw std::runtime_error("page " + std::to_string(summary.pages.size() + 1) + ": " +
                                 e.what());
      }
    }
    return summary;
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(sourceName + ": not JSON: " + e.what());
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(sourceName + ": " + e.what());
  }
}

DatasetSummary mergeSummaries(std::vector<DatasetSummary> shards,
                              const std::vector<std::string>& sourceNames) {
  DatasetSummary merged;
  if (shards.empty()) return merged;
  merged.listPages = shards[0].listPages;
  merged.classes = shards[0].classes;
  merged.listDigest = shards[0].listDigest;
  const auto digestText = [](const std::string& digest) {
    return digest.empty() ? std::string("none") : digest;
  };
  std::map<int, std::size_t> source;  // position -> the shard that holds it
  std::map<int, PageRow> byPosition;
  for (std::size_t s = 0; s < shards.size(); ++s) {
    const std::string& name = sourceNames.at(s);
    if (shards[s].classes != merged.classes)
      throw std::runtime_error(name + ": evaluated with other class rules than " + sourceNames[0]);
    if (shards[s].listPages != merged.listPages)
      throw std::runtime_error(name + ": a list of " + std::to_string(shards[s].listPages) +
                               " pages, but " + sourceNames[0] + " has " +
                               std::to_string(merged.listPages));
    if (shards[s].listDigest != merged.listDigest)
      throw std::runtime_error(name + ": a shard of another list than " + sourceNames[0] +
                               " (list digest " + digestText(shards[s].listDigest) + ", not " +
                               digestText(merged.listDigest) + ")");
    if (shards[s].incomplete)
      throw std::runtime_error(name +
                               ": the summary of an interrupted run (\"incomplete\"); finish "
                               "it with segscore batch --resume first");
    for (auto& page : shards[s].pages) {
      if (page.position < 1 || page.position > merged.listPages)
        throw std::runtime_error(name + ": page position " + std::to_string(page.position) +
                                 " outside the list of " + std::to_string(merged.listPages));
      if (const auto it = source.find(page.position); it != source.end())
        throw std::runtime_error(name + ": page " + std::to_string(page.position) + " is also in " +
                                 sourceNames[it->second]);
      source[page.position] = s;
      byPosition.emplace(page.position, std::move(page));
    }
  }
  for (int position = 1; position <= merged.listPages; ++position)
    if (!byPosition.count(position))
      throw std::runtime_error("page " + std::to_string(position) + " of " +
                               std::to_string(merged.listPages) +
                               " is in none of the summaries (a shard missing?)");
  for (auto& [position, page] : byPosition) merged.pages.push_back(std::move(page));
  return merged;
}

}  // namespace segscore
