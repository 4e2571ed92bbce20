/*
 * Turns ints into decimal text and back. Both readers make sure they hold nothing but digits
 * before digitsValue adds them up under a limit the caller picks. On failure parseInt throws,
 * while parseDigits returns nullopt.
 */
#include "regions/number_text.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace segscore {

std::string formatInt(int value) { return std::to_string(value); }

namespace {

// The classic locale's space class, which is what std::stoi skips in a program that never
// calls setlocale.
bool isClassicSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

int parseInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isClassicSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= text.size() || text[i] < '0' || text[i] > '9')
    throw std::invalid_argument("no number in \"" + std::string(text) + "\"");

  // A negative number may have the magnitude 2147483648, one more than a positive one. Widening to
  // 64 bits before negating matters, since -INT_MIN does not fit an int.
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<int>::min())
                                      : std::numeric_limits<int>::max();
  std::size_t end = i;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  const std::optional<std::int64_t> magnitude = digitsValue(text.substr(i, end - i), limit);
  if (!magnitude) throw std::out_of_range("number out of range in \"" + std::string(text) + "\"");
  return static_cast<int>(negative ? -*magnitude : *magnitude);
}

std::optional<int> parseDigits(std::string_view text) {
  // digitsValue gives 0 for an empty run, so empty text has to be turned away here.
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  const auto value = digitsValue(text, std::numeric_limits<int>::max());
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

}  // namespace segscore
