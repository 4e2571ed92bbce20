// The 12 lines of COCOeval's summarize() in the default mode's definitions, which score and
// batch print at the end of their standard output.
#pragma once

#include "evaluation/average_precision.h"

#include <array>
#include <map>
#include <string>

namespace segscore {

// stats' 12 lines, each with its line break, when ap carries scores or kinds
// (carriesScoresOrKinds), then with perKind the table of the figures per kind; empty
// otherwise.
std::string apSummaryBlock(const AveragePrecision& ap, const std::array<double, 12>& stats,
                           const std::map<std::string, std::array<double, 12>>* perKind);

}  // namespace segscore
