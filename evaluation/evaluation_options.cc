/*
 * Holds the wording and the checks of the options' rules. A rule's text is looked up by its option
 * in one table, from which both expectedValue and OptionError's message are built, so the two
 * agree. The two numeric predicates serve validate, which choose runs before it parses the names.
 */
#include "evaluation/evaluation_options.h"

namespace segscore {

namespace {

// Per option, in EvaluationOption's order: its name in what() and what its rule expects.
struct OptionRule {
  const char* name;
  const char* expected;
};
// Indexed by the enumerator's value, so a new or moved EvaluationOption needs its row at the same
// place here.
constexpr OptionRule kOptionRules[] = {
    {"match threshold", "a number above 0 and at most 1"},
    {"most shared pairs", "a whole number of at least 1"},
    {"level", "\"regions\", \"lines\" or \"words\""},
    {"area", "\"ink\" or \"outline\""},
};

const OptionRule& ruleOf(EvaluationOption option) { return kOptionRules[static_cast<int>(option)]; }

}  // namespace

const char* expectedValue(EvaluationOption option) { return ruleOf(option).expected; }

// NaN fails both comparisons and so is refused without a test of its own.
bool isMatchThreshold(double threshold) { return threshold > 0 && threshold <= 1; }

bool isMaxSharedPairs(std::int64_t pairs) { return pairs >= 1; }

OptionError::OptionError(EvaluationOption option)
    : std::invalid_argument(std::string(ruleOf(option).name) + ": expected " +
                            ruleOf(option).expected),
      option(option) {}

void EvaluationOptions::validate() const {
  if (!isMatchThreshold(matchThreshold)) throw OptionError(EvaluationOption::kMatchThreshold);
  if (!isMaxSharedPairs(maxSharedPairs)) throw OptionError(EvaluationOption::kMaxSharedPairs);
}

void EvaluationOptions::choose(const MeasuringChoices& choices) {
  // Everything is set on a copy, assigned back only after the last check, so a throw on the way
  // leaves this object as it was.
  EvaluationOptions chosen = *this;
  chosen.matchThreshold = choices.matchThreshold;
  chosen.maxSharedPairs = choices.maxSharedPairs;
  chosen.validate();
  const std::optional<RegionLevel> level = parseLevel(choices.level);
  if (!level) throw OptionError(EvaluationOption::kLevel);
  chosen.level = *level;
  if (!apAreaFromName(choices.area, chosen.apArea)) throw OptionError(EvaluationOption::kArea);
  *this = std::move(chosen);
}

}  // namespace segscore
