// segscore compare: whether run B's figures differ from run A's beyond chance, on the pages
// both evaluated.
#pragma once

#include "dataset/compare_resampling.h"

#include <string>

namespace segscore {

struct CompareOptions {
  std::string a, b;   // batch output folders or their summary.json files
  std::string out;    // folder for compare.json, compare.csv (and compare.html); empty: none
  std::string pages;  // "common": only the pages both runs have; empty: all of them, paired
  bool html = false;
  ResamplingOptions resampling;
};

// Prints the comparison's table on standard output and writes its files into options.out.
// Throws UsageError (nothing written) when the runs cannot be read, paired or compared.
// Returns 0.
int runCompare(const CompareOptions& options);

}  // namespace segscore
