/*
 * Checks the report writer from two sides: the formatting of single numbers, then whole reports
 * saved to disk and read back. The formatting test goes through its table twice, the second time
 * with a comma locale made global, so that a formatter leaning on the global locale would give
 * itself away. The report tests write into a folder of their own and look at the saved bytes, at
 * what a second write leaves behind and at the message of a failed save. CommaLocale changes state
 * of the whole process, so its life is kept to one pass of the loop.
 */
#include "regionfiles/evaluation_report.h"

#include "regionfiles/test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace segscore {

namespace {

// A decimal point of ',' and grouping by threes, as a German locale has.
struct CommaNumbers : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The string holds the byte 3, not the digit: groups of three, the last size repeating, so that
  // under this facet 1234567.5 would come out as "1.234.567,500000".
  std::string do_grouping() const override { return "\3"; }
};

// Makes a comma locale global for the life of the object.
class CommaLocale {
 public:
  // std::locale::global returns the locale it replaces, which is kept for the destructor to put
  // back. The new locale owns the CommaNumbers facet and deletes it with the last locale that uses
  // it, so no delete belongs here.
  CommaLocale()
      : previous_(std::locale::global(std::locale(std::locale::classic(), new CommaNumbers))) {}
  ~CommaLocale() { std::locale::global(previous_); }

 private:
  std::locale previous_;
};

}  // namespace

TEST(FormatReportNumber, WritesSixDecimalsInTheClassicLocale) {
  // 2.0 / 3 must round up in the sixth decimal, 4e-7 lies below half a unit of it and vanishes,
  // and 1520 and 1234567.5 are long enough for grouping to show.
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
    // Null in the first pass. In the second the destructor restores the global locale when the
    // pass ends, before later tests run.
    std::unique_ptr<CommaLocale> locale(comma ? new CommaLocale : nullptr);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.text);
      EXPECT_EQ(formatReportNumber(c.value), c.text);
      char printed[64];
      // The comparison counts on snprintf still writing '.': a locale built from a facet has no
      // name, and std::locale::global is required to change the C locale only for a named one.
      std::snprintf(printed, sizeof printed, "%.6f", c.value);
      EXPECT_EQ(formatReportNumber(c.value), printed);
    }
    // Kept out of the table because the sign printed for NaN varies by platform, so no single text
    // would do.
    std::string nan = formatReportNumber(std::nan(""));
    EXPECT_TRUE(nan == "nan" || nan == "-nan") << nan;
  }
}

// The report's entries in their order, as the tools that read reports expect them: the
// three input names, then the 31 figures.
const char* const kReportEntries[] = {
    "imageName",      "gtXMLName",      "rlsaXMLName",   "TPG",           "NTPG",
    "avgBPRText",     "OSEText",        "USEText",       "MSEText",       "CSText",
    "FAText",         "avgBPRNonText",  "OSENonText",    "USENonText",    "MSENonText",
    "CSNonText",      "FANonText",      "TPPixel",       "FPPixel",       "TNPixel",
    "FNPixel",        "TPBlock",        "FPBlock",       "TNBlock",       "FNBlock",
    "FABlock",        "precisionPixel", "recallPixel",   "AccuracyPixel", "F1Pixel",
    "precisionBlock", "recallBlock",    "AccuracyBlock", "F1Block",
};

// 3 names and 31 figures; an entry dropped from the list or added to it stops the build.
static_assert(sizeof kReportEntries / sizeof kReportEntries[0] == 34);

// The tests of this file, each with a folder of its own.
using EvaluationReportTest = FileTest;

TEST_F(EvaluationReportTest, ReportHoldsTheThirtyFourEntriesInOrderWithEscapedNames) {
  // Each figure set by its member, so that a name paired with the wrong member shows too.
  SummaryFigures figures;
  // No two figures are alike, so two members swapped in the report change its text.
  figures.TPG = 1520;
  figures.NTPG = 2.5;
  figures.avgBPRText = 3.5;
  figures.OSEText = 4.5;
  figures.USEText = 5.5;
  figures.MSEText = 6.5;
  figures.CSText = 7.5;
  figures.FAText = 8.5;
  figures.avgBPRNonText = 9.5;
  figures.OSENonText = 10.5;
  figures.USENonText = 11.5;
  figures.MSENonText = 12.5;
  figures.CSNonText = 13.5;
  figures.FANonText = 14.5;
  figures.TPPixel = 15.5;
  figures.FPPixel = 16.5;
  figures.TNPixel = 17.5;
  figures.FNPixel = 18.5;
  figures.TPBlock = 19.5;
  figures.FPBlock = 20.5;
  figures.TNBlock = 21.5;
  figures.FNBlock = 22.5;
  figures.FABlock = 23.5;
  figures.precisionPixel = 24.5;
  figures.recallPixel = 25.5;
  figures.AccuracyPixel = 26.5;
  figures.F1Pixel = 27.5;
  figures.precisionBlock = 28.5;
  figures.recallBlock = 29.5;
  figures.AccuracyBlock = 30.5;
  // 0.857142857... needs rounding in the sixth decimal, which the halves above do not.
  figures.F1Block = 6.0 / 7;

  const std::string path = pathOf("report.xml");
  // The names carry '&', '<' and '>' to exercise the escaping, and a '/' that must come through as
  // it is.
  writeEvaluationReport(path, "pages/a&b.png", "page01.xml_converted", "<result>.xml", figures);
  const std::string report = readFile(path);

  EXPECT_EQ(report,
            "<evaluation>\n"
            "    <imageName>pages/a&amp;b.png</imageName>\n"
            "    <gtXMLName>page01.xml_converted</gtXMLName>\n"
            "    <rlsaXMLName>&lt;result&gt;.xml</rlsaXMLName>\n"
            "    <TPG>1520.000000</TPG>\n"
            "    <NTPG>2.500000</NTPG>\n"
            "    <avgBPRText>3.500000</avgBPRText>\n"
            "    <OSEText>4.500000</OSEText>\n"
            "    <USEText>5.500000</USEText>\n"
            "    <MSEText>6.500000</MSEText>\n"
            "    <CSText>7.500000</CSText>\n"
            "    <FAText>8.500000</FAText>\n"
            "    <avgBPRNonText>9.500000</avgBPRNonText>\n"
            "    <OSENonText>10.500000</OSENonText>\n"
            "    <USENonText>11.500000</USENonText>\n"
            "    <MSENonText>12.500000</MSENonText>\n"
            "    <CSNonText>13.500000</CSNonText>\n"
            "    <FANonText>14.500000</FANonText>\n"
            "    <TPPixel>15.500000</TPPixel>\n"
            "    <FPPixel>16.500000</FPPixel>\n"
            "    <TNPixel>17.500000</TNPixel>\n"
            "    <FNPixel>18.500000</FNPixel>\n"
            "    <TPBlock>19.500000</TPBlock>\n"
            "    <FPBlock>20.500000</FPBlock>\n"
            "    <TNBlock>21.500000</TNBlock>\n"
            "    <FNBlock>22.500000</FNBlock>\n"
            "    <FABlock>23.500000</FABlock>\n"
            "    <precisionPixel>24.500000</precisionPixel>\n"
            "    <recallPixel>25.500000</recallPixel>\n"
            "    <AccuracyPixel>26.500000</AccuracyPixel>\n"
            "    <F1Pixel>27.500000</F1Pixel>\n"
            "    <precisionBlock>28.500000</precisionBlock>\n"
            "    <recallBlock>29.500000</recallBlock>\n"
            "    <AccuracyBlock>30.500000</AccuracyBlock>\n"
            "    <F1Block>0.857143</F1Block>\n"
            "</evaluation>\n");
  // 34 entries and the opening and closing lines of the root.
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 36);

  std::vector<std::string> entries;
  // \1 makes the closing tag repeat the opening name, and [^<]* keeps a match within one element.
  // The root is not matched, as no blanks stand before its tag.
  const std::regex entry("    <(\\w+)>[^<]*</\\1>");
  for (auto it = std::sregex_iterator(report.begin(), report.end(), entry);
       it != std::sregex_iterator(); ++it)
    entries.push_back((*it)[1]);
  EXPECT_EQ(entries,
            std::vector<std::string>(std::begin(kReportEntries), std::end(kReportEntries)));
}

TEST_F(EvaluationReportTest, WritingTwiceLeavesOnlyTheSecondReport) {
  std::string path = pathOf("report.xml");
  SummaryFigures first;
  first.TPG = 99999;
  // The first report is the longer one, so bytes left over from it would show after the second.
  writeEvaluationReport(path, "first-image-with-a-long-name.png", "gt", "result", first);
  writeEvaluationReport(path, "b.png", "gt", "result", SummaryFigures{});
  std::string report = readFile(path);
  EXPECT_EQ(report.find("first"), std::string::npos);
  // The last zero entry starts four blanks before the first "<TPG>", which holds only if the
  // report has a single TPG entry and its value is zero.
  EXPECT_EQ(report.rfind("    <TPG>0.000000</TPG>\n"), report.find("<TPG>") - 4);
  // 14 is the length of the closing line with its line break; nothing may follow it.
  EXPECT_EQ(report.substr(report.size() - 14), "</evaluation>\n");
  // The folder must hold the report alone, with no temporary file left beside it.
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"report.xml"});
}

TEST_F(EvaluationReportTest, UnsavableReportNamesItsPath) {
  // The folder "missing" is not created first, so the save has nowhere to go.
  std::string path = pathOf("missing/report.xml");
  EXPECT_EQ(messageOf<std::runtime_error>(
                [&] { writeEvaluationReport(path, "a", "b", "c", SummaryFigures{}); }),
            path + ": cannot save: No such file or directory");
}

}  // namespace segscore
