#include "regionfiles/evaluation_report.h"

#include "regionfiles/test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale>
#include <memory>
#include <string>

namespace {

// A decimal point of ',' and grouping by threes, as a German locale has.
struct CommaNumbers : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

// Makes a comma locale global for the life of the object.
class CommaLocale {
 public:
  CommaLocale()
      : previous_(std::locale::global(std::locale(std::locale::classic(), new CommaNumbers))) {}
  ~CommaLocale() { std::locale::global(previous_); }

 private:
  std::locale previous_;
};

}  // namespace

TEST(FormatReportNumber, WritesSixDecimalsInTheClassicLocale) {
  const struct {
    double value;
    std::string text;
  } cases[] = {
      {0, "0.000000"},
      {1, "1.000000"},
      {12, "12.000000"},
      {-0.25, "-0.250000"},
      {2.0 / 3, "0.666667"},
      {4e-7, "0.000000"},
      {1520, "1520.000000"},
      {1234567.5, "1234567.500000"},
      {std::numeric_limits<double>::infinity(), "inf"},
  };
  for (bool comma : {false, true}) {
    SCOPED_TRACE(comma ? "under a global comma locale" : "under the classic locale");
    std::unique_ptr<CommaLocale> locale(comma ? new CommaLocale : nullptr);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.text);
      EXPECT_EQ(formatReportNumber(c.value), c.text);
      char printed[64];
      std::snprintf(printed, sizeof printed, "%.6f", c.value);
      EXPECT_EQ(formatReportNumber(c.value), printed);
    }
    std::string nan = formatReportNumber(std::nan(""));
    EXPECT_TRUE(nan == "nan" || nan == "-nan") << nan;
  }
}

TEST_F(FileTest, ReportHasThirtySixLinesWithEscapedNames) {
  SummaryFigures figures;
  int n = 0;
  for (const SummaryFigureField& field : kSummaryFigureFields) figures.*field.value = ++n + 0.5;
  figures.TPG = 1520;
  figures.F1Block = 6.0 / 7;

  std::string path = pathOf("report.xml");
  writeEvaluationReport(path, "pages/a&b.png", "page01.xml_converted", "<result>.xml", figures);

  std::string expected =
      "<evaluation>\n"
      "    <imageName>pages/a&amp;b.png</imageName>\n"
      "    <gtXMLName>page01.xml_converted</gtXMLName>\n"
      "    <rlsaXMLName>&lt;result&gt;.xml</rlsaXMLName>\n"
      "    <TPG>1520.000000</TPG>\n";
  n = 0;
  for (const SummaryFigureField& field : kSummaryFigureFields) {
    ++n;
    if (n == 1 || n == 31) continue;
    expected += "    <" + std::string(field.name) + ">" + std::to_string(n) + ".500000</" +
                field.name + ">\n";
  }
  expected +=
      "    <F1Block>0.857143</F1Block>\n"
      "</evaluation>\n";
  EXPECT_EQ(readFile(path), expected);
  EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 36);
}

TEST_F(FileTest, WritingTwiceLeavesOnlyTheSecondReport) {
  std::string path = pathOf("report.xml");
  SummaryFigures first;
  first.TPG = 99999;
  writeEvaluationReport(path, "first-image-with-a-long-name.png", "gt", "result", first);
  writeEvaluationReport(path, "b.png", "gt", "result", SummaryFigures{});
  std::string report = readFile(path);
  EXPECT_EQ(report.find("first"), std::string::npos);
  EXPECT_EQ(report.rfind("    <TPG>0.000000</TPG>\n"), report.find("<TPG>") - 4);
  EXPECT_EQ(report.substr(report.size() - 14), "</evaluation>\n");
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"report.xml"});
}

TEST_F(FileTest, UnsavableReportNamesItsPath) {
  std::string path = pathOf("missing/report.xml");
  EXPECT_EQ(messageOf<std::runtime_error>(
                [&] { writeEvaluationReport(path, "a", "b", "c", SummaryFigures{}); }),
            path + ": cannot save: No such file or directory");
}
