/*
 * Tests that choose stores values that hold their rules, that it names the first broken rule and
 * leaves the options unchanged, and that the evaluation functions refuse bad numbers themselves.
 * The first two tests run tables of cases, each traced so that a failure tells its case; the third
 * sets the fields directly, bypassing choose.
 */
#include "evaluation/evaluation_options.h"

#include "evaluation/page_evaluation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace segscore {
namespace {

TEST(EvaluationOptions, ChooseTakesValuesThatHoldTheirRules) {
  struct Case {
    MeasuringChoices choices;
    RegionLevel level;
    APArea area;
  };
  // The numbers sit at the edges of their rules: a threshold of exactly 1 and one barely above 0,
  // the least pair count 1 and the largest 64-bit one.
  const std::vector<Case> cases = {
      {{1, 1, "lines", "outline"}, RegionLevel::kLines, APArea::kOutline},
      {{1e-9, 40, "words", "ink"}, RegionLevel::kWords, APArea::kInk},
      {{0.5, std::numeric_limits<std::int64_t>::max(), "regions", "ink"},
       RegionLevel::kRegions,
       APArea::kInk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choices.level + " " + c.choices.area);
    EvaluationOptions options;
    options.choose(c.choices);
    EXPECT_EQ(options.matchThreshold, c.choices.matchThreshold);
    EXPECT_EQ(options.maxSharedPairs, c.choices.maxSharedPairs);
    EXPECT_EQ(options.level, c.level);
    EXPECT_EQ(options.apArea, c.area);
    EXPECT_NO_THROW(options.validate());
  }
}

TEST(EvaluationOptions, ChooseNamesTheFirstBrokenRuleAndChangesNothing) {
  const double nan = std::nan("");
  struct Case {
    MeasuringChoices choices;
    EvaluationOption broken;
    std::string message;
  };
  // Cases with several faults pin the order of the checks: NaN, 0, "blocks" and "box" break all
  // four rules and must name the threshold; with the threshold mended the pairs are named, then
  // the level. -0.0 compares equal to 0, so it is refused too, and "Lines" shows that case counts
  // in names.
  const std::vector<Case> cases = {
      {{0, 1, "lines", "outline"},
       EvaluationOption::kMatchThreshold,
       "match threshold: expected a number above 0 and at most 1"},
      {{1.0000001, 1, "lines", "outline"},
       EvaluationOption::kMatchThreshold,
       "match threshold: expected a number above 0 and at most 1"},
      {{nan, 0, "blocks", "box"},
       EvaluationOption::kMatchThreshold,
       "match threshold: expected a number above 0 and at most 1"},
      {{-0.0, 1, "lines", "outline"},
       EvaluationOption::kMatchThreshold,
       "match threshold: expected a number above 0 and at most 1"},
      {{1, 0, "blocks", "box"},
       EvaluationOption::kMaxSharedPairs,
       "most shared pairs: expected a whole number of at least 1"},
      {{1, -5, "lines", "outline"},
       EvaluationOption::kMaxSharedPairs,
       "most shared pairs: expected a whole number of at least 1"},
      {{1, 1, "blocks", "box"},
       EvaluationOption::kLevel,
       "level: expected \"regions\", \"lines\" or \"words\""},
      {{1, 1, "Lines", "outline"},
       EvaluationOption::kLevel,
       "level: expected \"regions\", \"lines\" or \"words\""},
      {{1, 1, "lines", ""}, EvaluationOption::kArea, "area: expected \"ink\" or \"outline\""},
      {{1, 1, "lines", "box"}, EvaluationOption::kArea, "area: expected \"ink\" or \"outline\""},
  };
  for (const Case& c : cases) {
    // Several cases expect the same message, so the trace adds the values to tell them apart.
    SCOPED_TRACE(c.message + " for " + std::to_string(c.choices.matchThreshold) + " " +
                 std::to_string(c.choices.maxSharedPairs) + " " + c.choices.level + " " +
                 c.choices.area);
    EvaluationOptions options;
    try {
      options.choose(c.choices);
      ADD_FAILURE() << "no exception";
    } catch (const OptionError& e) {
      EXPECT_EQ(e.option, c.broken);
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    // The options began as defaults, so equality shows that nothing was stored. The area cases
    // test this hardest: their threshold 1 and level "lines" pass, differ from the defaults and
    // must still not stick.
    const EvaluationOptions defaults;
    EXPECT_EQ(options.matchThreshold, defaults.matchThreshold);
    EXPECT_EQ(options.maxSharedPairs, defaults.maxSharedPairs);
    EXPECT_EQ(options.level, defaults.level);
    EXPECT_EQ(options.apArea, defaults.apArea);
  }
}

TEST(EvaluationOptions, EvaluationRefusesOptionsThatBreakTheirRules) {
  const cv::Mat page(10, 10, CV_8UC3, cv::Scalar::all(255));
  EvaluationOptions threshold;
  threshold.matchThreshold = 0;
  EvaluationOptions pairs;
  pairs.maxSharedPairs = 0;
  // Each object breaks one rule only, so neither check can stand in for the other.
  for (const EvaluationOptions& options : {threshold, pairs})
    EXPECT_THROW(evaluateRegions(page, {}, {}, options), OptionError);
  // The paths are left at their defaults, yet the error expected is the option's.
  EXPECT_THROW(evaluatePage(EvaluationPaths{}, threshold), OptionError);
}

}  // namespace
}  // namespace segscore
