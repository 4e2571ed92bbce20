#include "regionfiles/coordinate_text.h"

#include "fileio/error_context.h"
#include "regions/number_text.h"

#include <optional>
#include <stdexcept>
#include <string_view>

namespace segscore {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

constexpr std::int64_t kMaxValue = 2147483647;
constexpr std::int64_t kMillion = 1000000;

// The fraction digits text[i, end) in millionths; digits beyond the sixth are dropped.
std::int64_t fractionMillionths(std::string_view text, std::size_t i, std::size_t end) {
  std::int64_t fraction = 0;
  std::int64_t scale = kMillion / 10;
  for (; i < end && scale > 0; ++i, scale /= 10) fraction += (text[i] - '0') * scale;
  return fraction;
}

// One number of a text from start: its digits, then a fraction when a point and a digit
// follow them.
struct ScannedNumber {
  std::size_t digitsEnd = 0;          // the whole part is text[start, digitsEnd)
  std::size_t end = 0;                // where the number ends, after its fraction if any
  std::optional<std::int64_t> whole;  // nothing when there are no digits or above kMaxValue
  std::int64_t fraction = 0;          // in millionths
};

ScannedNumber scanNumber(std::string_view text, std::size_t start) {
  ScannedNumber number;
  std::size_t i = start;
  while (i < text.size() && isDigit(text[i])) ++i;
  number.digitsEnd = number.end = i;
  if (i == start) return number;
  number.whole = digitsValue(text.substr(start, i - start), kMaxValue);
  if (i + 1 < text.size() && text[i] == '.' && isDigit(text[i + 1])) {
    const std::size_t digits = i + 1;
    for (i = digits; i < text.size() && isDigit(text[i]);) ++i;
    number.fraction = fractionMillionths(text, digits, i);
    number.end = i;
  }
  return number;
}

// What stands at start where a number should: a minus sign before digits is a negative
// number, which a pixel coordinate cannot be; anything else leaves the number empty.
std::string missingNumber(std::string_view text, std::size_t start) {
  const bool negative = start + 1 < text.size() && text[start] == '-' && isDigit(text[start + 1]);
  return negative ? "negative number" : "empty number";
}

}  // namespace

CoordinateDecimals parseCoordinateDecimals(std::string_view text) {
  // Every non-digit ends a number (but a point between digits), and the text's end ends the
  // last one, so "1,2" holds two numbers and "1,2 " three (the last empty).
  CoordinateDecimals result;
  // Room for every number at once: one more than the separators, counting every point
  // (those inside a number make the room a little larger than needed).
  std::size_t separators = 0;
  for (const char c : text) separators += !isDigit(c);
  result.values.reserve(separators + 1);
  std::size_t start = 0;
  for (;;) {
    auto where = [&] {
      return " at character " + std::to_string(start + 1) + " of \"" + std::string(text) + "\"";
    };
    const ScannedNumber number = scanNumber(text, start);
    if (number.digitsEnd == start)
      throw std::invalid_argument(missingNumber(text, start) + where());
    if (!number.whole) throw std::out_of_range("number out of range" + where());
    if (number.end > number.digitsEnd) {
      if (result.firstDecimal.empty())
        result.firstDecimal = std::string(text.substr(start, number.end - start));
      // Rounding must not leave the range either.
      if (*number.whole == kMaxValue && number.fraction >= kMillion / 2)
        throw std::out_of_range("number out of range" + where());
    }
    result.values.push_back(Decimal{*number.whole * kMillion + number.fraction});
    if (number.end >= text.size()) return result;
    start = number.end + 1;
  }
}

CoordinateValues parseCoordinateValues(std::string_view text) {
  CoordinateDecimals decimals = parseCoordinateDecimals(text);
  CoordinateValues result;
  result.values.reserve(decimals.values.size());
  for (const Decimal value : decimals.values) {
    result.values.push_back(roundDecimal(value));
  }
  result.firstDecimal = std::move(decimals.firstDecimal);
  return result;
}

std::string_view parseCoordinateValuesInto(std::string_view text, std::vector<int>& values) {
  // parseCoordinateDecimals and the rounding in one pass: each number goes into values as
  // it is read, rounded (halves up) from its fraction's first six digits.
  values.clear();
  std::string_view firstDecimal;
  const std::size_t size = text.size();
  for (std::size_t start = 0;;) {
    std::size_t i = start;
    while (i < size && isDigit(text[i])) ++i;
    const auto where = [&] {
      return " at character " + std::to_string(start + 1) + " of \"" + std::string(text) + "\"";
    };
    if (i == start) throw std::invalid_argument(missingNumber(text, start) + where());
    const std::optional<std::int64_t> whole = digitsValue(text.substr(start, i - start), kMaxValue);
    if (!whole) throw std::out_of_range("number out of range" + where());
    std::int64_t value = *whole;
    if (i + 1 < size && text[i] == '.' && isDigit(text[i + 1])) {
      const std::size_t digits = i + 1;
      for (i = digits; i < size && isDigit(text[i]);) ++i;
      if (firstDecimal.empty()) firstDecimal = text.substr(start, i - start);
      if (fractionMillionths(text, digits, i) >= kMillion / 2) {
        // Rounding must not leave the range either.
        if (value == kMaxValue) throw std::out_of_range("number out of range" + where());
        ++value;
      }
    }
    values.push_back(static_cast<int>(value));
    if (i >= size) return firstDecimal;
    start = i + 1;
  }
}

std::vector<int> parsePointValues(std::string text) { return parseCoordinateValues(text).values; }

Contour valuesToContour(std::vector<int> values) {
  Polygon points;
  points.reserve(values.size() / 2);
  for (std::size_t k = 0; k + 1 < values.size(); k += 2)
    points.emplace_back(values[k], values[k + 1]);
  return Contour(std::move(points));
}

Decimal parseDecimal(std::string_view text) {
  const ScannedNumber number = scanNumber(text, 0);
  if (number.digitsEnd == 0 && text.size() > 1 && text[0] == '-' && isDigit(text[1]))
    throw std::invalid_argument("negative: \"" + std::string(text) + "\"");
  if (number.digitsEnd == 0)
    throw std::invalid_argument("not a number: \"" + std::string(text) + "\"");
  if (!number.whole) throw std::out_of_range("number out of range: \"" + std::string(text) + "\"");
  if (number.end != text.size())
    throw std::invalid_argument("not a number: \"" + std::string(text) + "\"");
  return Decimal{*number.whole * kMillion + number.fraction};
}

int roundDecimal(Decimal value) {
  return static_cast<int>((value.millionths + kMillion / 2) / kMillion);
}

std::vector<int> readCoordinateValues(std::string_view text, const std::string& context,
                                      const std::string& place, FirstDecimal& decimal) {
  return readCoordinateValues(
      text, [&] { return context; }, [&] { return place; }, decimal);
}

std::string decimalWarning(const std::string& fileName, const FirstDecimal& decimal) {
  if (decimal.number.empty()) return "";
  return fileName + ": coordinates with a decimal fraction are rounded to the nearest pixel " +
         "(the first, \"" + decimal.number + "\", in " + decimal.place + ")";
}

}  // namespace segscore
