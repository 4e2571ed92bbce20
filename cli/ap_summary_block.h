// The 12 lines of COCOeval's summarize() in the default mode's definitions, which score and
// batch print at the end of their standard output.
#pragma once

#include "evaluation/average_precision.h"

#include <array>
#include <string>

namespace segscore {

// stats' 12 lines, each with its line break, when ap carries scores or kinds
// (carriesScoresOrKinds); empty otherwise.
std::string apSummaryBlock(const AveragePrecision& ap, const std::array<double, 12>& stats);

}  // namespace segscore
