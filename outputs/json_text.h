// How the tool writes JSON: one layout for every file and stream, NaN as null.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace segscore {

// json indented by two, ending in a newline. A path need not be UTF-8: invalid bytes become
// U+FFFD rather than failing the output.
std::string jsonText(const nlohmann::ordered_json& json);

// value as a JSON number, or null for NaN (JSON has no NaN).
nlohmann::ordered_json numberOrNull(double value);

}  // namespace segscore
