// The faults of a text that the parse refuses, in the words of this tool, with their place.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace segscore {

// Whether text (from its first '!' at firstBang, npos when it has none) has a DOCTYPE with
// an internal subset.
bool hasInternalSubset(const std::string& text, std::size_t firstBang);

// "row R, column C: " for the byte at offset of text.
std::string placeOf(std::string_view text, std::size_t offset);

// What pugixml's status means, in the words of this tool.
std::string describeStatus(pugi::xml_parse_status status);

}  // namespace segscore
