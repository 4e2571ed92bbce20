// compare.html: the forest plot of a comparison's deltas and intervals, and its pages sorted
// by how much B lost, each linking to both runs' views of the page (their overlays side by
// side where both runs have them).
#pragma once

#include "dataset/compare_runs.h"

#include <string>

namespace segscore {

// The page, to be written into outDir: links to the runs' files are relative to it, and
// name only the page views and overlays that exist when it is made.
std::string comparisonHtml(const Comparison& comparison, const std::string& outDir);

}  // namespace segscore
