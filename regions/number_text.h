// Decimal text of ints, as every region file writes and reads its numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace segscore {

// The decimal text of value as printf "%d" gives it: "-12", "0", "2147483647".
std::string formatInt(int value);

// Reads a decimal int with the rules of std::stoi: leading white space is skipped, an
// optional sign is taken, then the longest run of digits; anything after it is ignored.
// Throws std::invalid_argument when no digit follows, std::out_of_range when the value does
// not fit a 32-bit int. The message describes the fault and quotes text.
int parseInt(std::string_view text);

// The value of digits, a run of decimal digits, when it is at most limit; nullopt when it
// is above (however long the run). Every reader of numbers accumulates through this one.
// Inline: files hold a number in nearly every value. REQUIRES: digits holds only '0' to '9';
// limit >= 0.
inline std::optional<std::int64_t> digitsValue(std::string_view digits, std::int64_t limit) {
  // The magnitude stays at most limit * 10 + 9 before the check stops it, so a run of any
  // length cannot overflow the accumulator.
  std::int64_t value = 0;
  for (const char c : digits) {
    value = value * 10 + (c - '0');
    if (value > limit) return std::nullopt;
  }
  return value;
}

// The value of text when it is one or more decimal digits and nothing else (no sign, no
// blanks) and fits a 32-bit int; nullopt otherwise.
std::optional<int> parseDigits(std::string_view text);

}  // namespace segscore
