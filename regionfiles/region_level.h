// The level of a page that an evaluation reads as its regions: the regions (blocks) of the
// files, their text lines, or their words.
#pragma once

#include <optional>
#include <string_view>

namespace segscore {

enum class RegionLevel { kRegions, kLines, kWords };

// The level's name in options and outputs: "regions", "lines", "words".
const char* levelName(RegionLevel level);

// The level named name; nullopt for any other text.
std::optional<RegionLevel> parseLevel(std::string_view name);

}  // namespace segscore
