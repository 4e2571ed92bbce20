/*
 * Turns a level into its name and back; parseLevel compares against levelName, so both directions
 * share one spelling.
 */
#include "regionfiles/region_level.h"

namespace segscore {

const char* levelName(RegionLevel level) {
  switch (level) {
    case RegionLevel::kLines:
      return "lines";
    case RegionLevel::kWords:
      return "words";
    case RegionLevel::kRegions:
      break;
  }
  return "regions";
}

std::optional<RegionLevel> parseLevel(std::string_view name) {
  // A new level must be added to this list too, or its name is refused.
  for (RegionLevel level : {RegionLevel::kRegions, RegionLevel::kLines, RegionLevel::kWords})
    if (name == levelName(level)) return level;
  return std::nullopt;
}

}  // namespace segscore
