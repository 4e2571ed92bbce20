// The extension's entry points at the level of baselines (evaluation/baseline_evaluation.h):
// one page's evaluation and a batch's, as the JSON texts of the command line.
#pragma once

#include <pybind11/pybind11.h>

namespace segscore {

// Adds score_baselines and batch_baselines to m.
void addBaselineFunctions(pybind11::module_& m);

}  // namespace segscore
