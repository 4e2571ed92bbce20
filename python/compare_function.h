// The extension's entry point of segscore compare: two runs compared as the command line
// compares them, as the text of compare.json.
#pragma once

#include <pybind11/pybind11.h>

namespace segscore {

// Adds compare to m.
void addCompareFunction(pybind11::module_& m);

}  // namespace segscore
