// The shipped sample against its documentation and its generator: every "Sample:" value of
// docs/figures.md is what the README's first command (segscore score on examples/) writes
// into the report, and examples/make_sample writes the shipped files, so that the doc, the sample,
// its generator and the figures cannot drift apart unnoticed.
#include "cli/test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace segscore {

namespace {

// The entries of a report or figure table, name to text.
using Entries = std::map<std::string, std::string>;

// The doc's sample values: in each table row, the entries named in its first cell take the
// numbers after "Sample:" in order ("`OSEText`, `OSENonText` | ... Sample: 1.000000,
// 0.000000.").
Entries documentedSampleValues(const std::string& doc) {
  Entries values;
  std::istringstream lines(doc);
  const std::regex name("`([\\w.-]+)`"), number("-?(nan|\\d+\\.\\d{6})");
  for (std::string line; std::getline(lines, line);) {
    const std::size_t sample = line.find("Sample:");
    if (line.rfind("| `", 0) != 0 || sample == std::string::npos) continue;
    const std::string firstCell = line.substr(0, line.find('|', 1));
    std::vector<std::string> names, numbers;
    for (auto it = std::sregex_iterator(firstCell.begin(), firstCell.end(), name);
         it != std::sregex_iterator(); ++it)
      names.push_back((*it)[1]);
    const std::string tail = line.substr(sample);
    for (auto it = std::sregex_iterator(tail.begin(), tail.end(), number);
         it != std::sregex_iterator(); ++it)
      numbers.push_back((*it)[0]);
    EXPECT_EQ(names.size(), numbers.size()) << line;
    for (std::size_t i = 0; i < names.size() && i < numbers.size(); ++i)
      values[names[i]] = numbers[i];
  }
  return values;
}

Entries reportEntries(const std::string& report) {
  Entries entries;
  const std::regex entry("<(\\w+)>([^<]*)</\\1>");
  for (auto it = std::sregex_iterator(report.begin(), report.end(), entry);
       it != std::sregex_iterator(); ++it)
    entries[(*it)[1]] = (*it)[2];
  return entries;
}

using SampleFiguresTest = FolderTest;

TEST_F(SampleFiguresTest, EveryValueOfTheFiguresDocIsTheSamplesFigure) {
  const std::string source = SEGSCORE_SOURCE_DIR;
  for (const char* name : {"page.png", "page.xml", "result.xml"})
    std::filesystem::copy_file(source + "/examples/" + name, dir + "/" + name);
  const RunResult run = runSegscore({"score", "--image", "page.png", "--gt", "page.xml", "--result",
                                     "result.xml", "--report", "report.xml"},
                                    "", dir);
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.err, "");
  const Entries report = reportEntries(readFile(dir + "/report.xml"));
  ASSERT_EQ(report.size(), 34u);

  const Entries documented = documentedSampleValues(readFile(source + "/docs/figures.md"));
  // The region matching figures, named by their path in score's JSON ("inkFigures.text.F1").
  const RunResult json =
      runSegscore({"score", "--image", "page.png", "--gt", "page.xml", "--result", "result.xml",
                   "--converted-dir", "converted", "--json", "-"},
                  "", dir);
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::ordered_json page = nlohmann::ordered_json::parse(json.out);
  int reportFigures = 0, matchingFigures = 0;
  for (const auto& [figure, text] : documented) {
    SCOPED_TRACE(figure);
    if (figure.find('.') == std::string::npos) {
      ++reportFigures;
      ASSERT_EQ(report.count(figure), 1u);
      EXPECT_EQ(report.at(figure), text);
      continue;
    }
    ++matchingFigures;
    const nlohmann::ordered_json* value = &page;
    for (std::size_t at = 0, dot; at <= figure.size(); at = dot + 1) {
      dot = std::min(figure.find('.', at), figure.size());
      const std::string key = figure.substr(at, dot - at);
      ASSERT_TRUE(value->contains(key)) << key;
      value = &(*value)[key];
    }
    char shown[64];
    std::snprintf(shown, sizeof shown, "%.6f", value->get<double>());
    EXPECT_EQ(shown, text);
  }
  EXPECT_EQ(reportFigures, 31) << "every figure has its sample value in the doc";
  EXPECT_GE(matchingFigures, 13);
}

TEST_F(SampleFiguresTest, TheGeneratorWritesTheShippedSample) {
  const std::string examples = std::string(SEGSCORE_SOURCE_DIR) + "/examples/";
  ASSERT_EQ(std::system((std::string(SEGSCORE_MAKE_SAMPLE) + " '" + dir + "'").c_str()), 0);
  for (const char* name : {"page.xml", "result.xml"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(readFile(dir + "/" + name), readFile(examples + name));
  }
  // The image by its pixels: another build of the PNG library may pack them differently.
  const cv::Mat made = cv::imread(dir + "/page.png", cv::IMREAD_UNCHANGED);
  const cv::Mat shipped = cv::imread(examples + "page.png", cv::IMREAD_UNCHANGED);
  ASSERT_FALSE(shipped.empty());
  ASSERT_EQ(made.size(), shipped.size());
  ASSERT_EQ(made.type(), shipped.type());
  EXPECT_EQ(cv::norm(made, shipped, cv::NORM_INF), 0);
}

}  // namespace

}  // namespace segscore
