// The A4 page the whole-evaluation benchmarks share, written once by the dataset generator.
#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace segscore {

// A new temporary folder (/tmp/segscore-<name>-XXXXXX) holding one generated A4 page at 300
// dpi with 150 + 150 regions: images/p0001.png, gt/p0001.xml, results/p0001.xml. Throws
// std::runtime_error when it cannot be made. REQUIRES: SEGSCORE_MAKE_DATASET names the
// generator.
inline std::string makeBenchPageFolder(const std::string& name) {
  std::string pattern = "/tmp/segscore-" + name + "-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  const std::string make = std::string(SEGSCORE_MAKE_DATASET) + " " + pattern +
                           " --pages 1 --width 2480 --height 3508 --regions 150 >/dev/null";
  if (std::system(make.c_str()) != 0) throw std::runtime_error("cannot make the bench page");
  return pattern;
}

}  // namespace segscore
