// The command line's parse failures in the tool's own words: CLI11 raises them with its
// own capitalised texts; the user reads one plain line that names the option.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace segscore {

// The message for error, raised while command line arguments were parsed for command (the
// top-level program or the command that was being parsed): lower case, naming the option
// or argument, without the pointer to --help that the caller adds. "score needs --gt, the
// PAGE ground truth", "score does not take \"extra\"", "--out takes one value but was
// given 2", ...; a text it does not know comes through with its first letter lowered.
std::string parseErrorText(const CLI::ParseError& error, const CLI::App& command);

}  // namespace segscore
