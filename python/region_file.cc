#include "python/region_file.h"

#include "evaluation/page_evaluation.h"
#include "fileio/file_text.h"
#include "regionfiles/class_rules.h"
#include "regionfiles/region_file.h"

namespace segscore {

GroundTruthPage readRegionFile(const std::string& path, RegionFileRole role,
                               const std::string& rules) {
  std::string text;
  try {
    text = readFileText(path);
  } catch (const std::runtime_error& e) {
    throw FileReadError(e.what());
  }
  // The command line's own reader, which recognises the format from the content; a file of
  // no known format is a PAGE ground truth or a contour label file by its role.
  ReadOptions options;
  if (!rules.empty()) options.rules = parseClassRules(rules);
  options.side =
      role == RegionFileRole::kGroundTruth ? RegionSide::kGroundTruth : RegionSide::kResult;
  RegionFile file = parseRegionFile(text, path, options);
  GroundTruthPage page;
  page.regions = std::move(file.regions);
  page.unread = std::move(file.unread);
  page.warnings = std::move(file.warnings);
  return page;
}

}  // namespace segscore
