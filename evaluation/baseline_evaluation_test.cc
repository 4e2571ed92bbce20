#include "evaluation/baseline_evaluation.h"

#include <gtest/gtest.h>

#include <string>

namespace segscore {
namespace {

BaselineFile fileOf(std::vector<Polygon> lines) {
  BaselineFile file;
  file.format = "PAGE";
  file.ids.assign(lines.size(), "");
  file.lines = std::move(lines);
  return file;
}

TEST(ParseBaselineTolerance, ReadsAutoAndRangesOfWholeNumbers) {
  EXPECT_FALSE(parseBaselineTolerance("auto")->fixed);
  const std::optional<BaselineTolerance> range = parseBaselineTolerance("10..30");
  ASSERT_TRUE(range);
  EXPECT_EQ(baselineToleranceName(*range), "10..30");
  EXPECT_EQ(baselineToleranceName(*parseBaselineTolerance("0..0")), "0..0");
  for (const char* bad : {"", "5", "30..10", "-1..3", "1..", "..3", "1.5..3", "1...3", "Auto"})
    EXPECT_FALSE(parseBaselineTolerance(bad)) << bad;
}

TEST(ScoreBaselineFiles, ThresholdCountsAverageTheTolerancesAsTheSchemeSums) {
  // A perfect line: its precision at each tolerance is 1. Summed as 1/K in order, six of
  // them give 0.9999999999999999, below a threshold of 1; five give exactly 1.
  const Polygon line = {{0, 0}, {10, 0}};
  BaselineSettings six{{true, 0, 5}, 1.0}, five{{true, 0, 4}, 1.0};
  const BaselineEvaluation a = scoreBaselineFiles(fileOf({line}), fileOf({line}), six, "gt");
  EXPECT_EQ(a.resultReaching, 0);
  EXPECT_EQ(a.resultFalling, 1);
  EXPECT_EQ(a.groundTruthFalling, 1);
  const BaselineEvaluation b = scoreBaselineFiles(fileOf({line}), fileOf({line}), five, "gt");
  EXPECT_EQ(b.resultReaching, 1);
  EXPECT_EQ(b.groundTruthReaching, 1);
  EXPECT_EQ(a.figures.precision, 1);  // the page's figure is the mean of the means
}

TEST(ScoreBaselineFiles, AnOversizedGroundTruthLineIsNamedByItsId) {
  BaselineFile truth = fileOf({{{0, 0}, {10, 0}}, {{0, 50}, {200000, 50}}});
  truth.ids[1] = "huge";
  try {
    scoreBaselineFiles(truth, fileOf({{{0, 0}, {10, 0}}}), {}, "gt.xml");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "gt.xml: baseline 2 (id \"huge\"): spans more than 100000 pixels, and its "
                 "neighbours' tolerance is not defined (give --baseline-tolerance MIN..MAX)");
  }
}

TEST(BaselineDataset, MeansWeighPagesAlikeAndMicroFiguresLinesAlike) {
  BaselineDataset d;
  EXPECT_EQ(d.meanPrecision(), 0);  // no page: 0, as the scheme prints it
  EXPECT_EQ(d.microF1(), 0);
  // A page of one line with precision 1 and recall 1, and one of three lines with 0.5 each.
  d.add({1, 1, 1, 1, 1, 1, 1});
  d.add({0.5, 0.5, 0.5, 3, 3, 1.5, 1.5});
  EXPECT_EQ(d.meanPrecision(), 0.75);
  EXPECT_EQ(d.meanRecall(), 0.75);
  EXPECT_EQ(d.meanF1(), 0.75);
  EXPECT_EQ(d.microPrecision(), 2.5 / 4);
  EXPECT_EQ(d.microRecall(), 2.5 / 4);
  // A page without result lines: precision 1 on the page, and no line to weigh.
  BaselineDataset empty;
  empty.add({1, 0, 0, 2, 0, 0, 0});
  EXPECT_EQ(empty.microPrecision(), 1);
  EXPECT_EQ(empty.microRecall(), 0);
  EXPECT_EQ(empty.microF1(), 0);
}

}  // namespace
}  // namespace segscore
