#include "regions/number_text.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

std::string formatInt(int value) { return std::to_string(value); }

namespace {

// The classic locale's space class, which is what std::stoi skips in a program that never
// calls setlocale.
bool isClassicSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

int parseInt(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && isClassicSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= text.size() || text[i] < '0' || text[i] > '9')
    throw std::invalid_argument("no number in \"" + text + "\"");

  // Accumulate the magnitude in 64 bits and stop as soon as it leaves int range, so a
  // run of any length cannot overflow the accumulator.
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<int>::min())
                                      : std::numeric_limits<int>::max();
  std::int64_t magnitude = 0;
  bool outOfRange = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (!outOfRange) {
      magnitude = magnitude * 10 + (text[i] - '0');
      if (magnitude > limit) outOfRange = true;
    }
  }
  if (outOfRange) throw std::out_of_range("number out of range in \"" + text + "\"");
  return static_cast<int>(negative ? -magnitude : magnitude);
}
