// Whether B differs from A beyond chance: for every figure of two paired runs, the paired
// bootstrap interval of B - A and the paired randomisation test's p-value (docs/datasets.md).
#pragma once

#include "dataset/compare_random.h"
#include "dataset/compare_statistics.h"

#include <cstdint>
#include <string>
#include <vector>

namespace segscore {

struct ResamplingOptions {
  int resamples = 10000;  // bootstrap resamples, and randomisation rounds
  std::uint64_t seed = kDefaultCompareSeed;
  double confidence = 0.95;  // of the interval, in (0, 1)
  int threads = 0;           // 0: one per core; the figures do not depend on it
};

// One figure compared.
struct FigureComparison {
  std::string name;
  bool macro = false;
  double a = 0, b = 0, delta = 0;  // delta = b - a
  double low = 0, high = 0;        // the interval of delta; NaN when no resample defines it
  double p = 0;                    // the randomisation p-value; NaN when delta is
  int resamplesDefined = 0;        // the resamples whose delta is defined (not NaN)
};

// The multiplicity of each of pages pages in bootstrap resample index under seed: pages
// draws with replacement, each SplitMix64 below(pages) from roundGenerator(seed, 0, index).
std::vector<std::uint32_t> resampleWeights(std::uint64_t seed, std::uint64_t index,
                                           std::size_t pages);

// Which pages randomisation round index swaps: page i where bit i % 64 of the (i / 64)-th
// draw of roundGenerator(seed, 1, index) is set.
std::vector<std::uint8_t> swappedPages(std::uint64_t seed, std::uint64_t index, std::size_t pages);

// The q-quantile of sorted values by the nearest-rank rule: the k-th smallest for
// k = ceil(q n) (q n within 1e-9 of a whole number taken as it), at least 1. NaN when empty.
double nearestRank(const std::vector<double>& sorted, double q);

// Every figure of table compared: A's and B's values on the pages, delta, the bootstrap
// interval at options.confidence over options.resamples resamples, and the randomisation
// p-value (1 + the rounds whose |delta| reaches the observed |delta|) / (rounds + 1).
std::vector<FigureComparison> compareFigures(const PageTable& table,
                                             const ResamplingOptions& options);

}  // namespace segscore
