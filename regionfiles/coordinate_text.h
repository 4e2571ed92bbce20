// The numbers of coordinate texts, as every region file writes them: PAGE "points"
// ("10,20 30,40"), ALTO "POINTS" and "HPOS", hOCR "bbox 10 20 30 40".
#pragma once

#include "fileio/error_context.h"
#include "regions/region_types.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace segscore {

// A non-negative number with up to six decimals, in millionths.
struct Decimal {
  std::int64_t millionths = 0;
};

struct CoordinateDecimals {
  std::vector<Decimal> values;
  std::string firstDecimal;
};

// The numbers of a coordinate text and whether any had a fraction.
struct CoordinateValues {
  std::vector<int> values;
  std::string firstDecimal;  // the first number written with a fraction ("25.4"), or empty
};

// The numbers of one coordinate text: runs of digits separated by any single other
// character, except that a decimal point between two digits belongs to the number, whose
// value is then rounded to the nearest integer (halves up: "2.5" gives 3). Throws
// std::invalid_argument for an empty run (a leading, trailing or doubled separator, a
// minus sign, an empty text) and std::out_of_range for a value above 2147483647; the
// message gives the 1-based position of the character where the number starts (or, when
// empty, would start) and quotes text: 'empty number at character 13 of "10,20 30,40 "',
// 'number out of range at character 3 of "1,9999999999"'.
CoordinateValues parseCoordinateValues(std::string_view text);

// The values of parseCoordinateValues(text) into values (cleared first, its room kept for the
// next text), read in one pass without the unrounded values; returns the first number
// written with a fraction, a view of text, or an empty view. Throws as parseCoordinateValues.
std::string_view parseCoordinateValuesInto(std::string_view text, std::vector<int>& values);

// The numbers of a coordinate text as parseCoordinateValues reads them, unrounded, and the
// first written with a fraction (or empty). Throws as parseCoordinateValues.
CoordinateDecimals parseCoordinateDecimals(std::string_view text);

// The values of parseCoordinateValues(text).
std::vector<int> parsePointValues(std::string text);

// Points from consecutive pairs of values: (values[0], values[1]), (values[2], values[3]), ...
// REQUIRES: values.size() is even.
Contour valuesToContour(std::vector<int> values);

// The one non-negative number that text holds ("114", "114.25"; digits beyond the sixth
// decimal are dropped). Throws std::invalid_argument 'negative: "-5"' for a number with a minus
// sign, 'not a number: "<text>"' for any other
// text, std::out_of_range 'number out of range: "<text>"' above 2147483647.
Decimal parseDecimal(std::string_view text);

// Whether value has a fraction.
inline bool hasFraction(Decimal value) { return value.millionths % 1000000 != 0; }

// value rounded to the nearest integer, halves up. REQUIRES: the result fits an int.
int roundDecimal(Decimal value);

// The first number written with a fraction in a file, and where, for the file's one warning.
struct FirstDecimal {
  std::string number, place;
  // Keeps found ("25.4", in place) unless a number is kept already or found is empty.
  void note(std::string_view found, const std::string& where) {
    if (number.empty() && !found.empty()) number = std::string(found), place = where;
  }
};

// parseCoordinateValues(text), its faults prefixed with context, a fraction noted in decimal
// as found in place.
std::vector<int> readCoordinateValues(std::string_view text, const std::string& context,
                                      const std::string& place, FirstDecimal& decimal);

// As above, with the context and the place made by calls (context(), place()) only when a
// fault or the file's first fraction needs them: a file holds many outlines and seldom a fault.
template <class Context, class Place>
std::vector<int> readCoordinateValues(std::string_view text, const Context& context,
                                      const Place& place, FirstDecimal& decimal) {
  CoordinateValues values;
  try {
    values = parseCoordinateValues(text);
  } catch (const std::exception&) {
    withContext(context(), [] { throw; });
    throw;  // withContext throws it again, with the context
  }
  if (decimal.number.empty() && !values.firstDecimal.empty())
    decimal.note(values.firstDecimal, place());
  return std::move(values.values);
}

// readCoordinateValues through parseCoordinateValuesInto: the numbers go into values
// (cleared first), so that a reader of many outlines reuses its room.
template <class Context, class Place>
void readCoordinateValuesInto(std::string_view text, const Context& context, const Place& place,
                              FirstDecimal& decimal, std::vector<int>& values) {
  std::string_view firstDecimal;
  try {
    firstDecimal = parseCoordinateValuesInto(text, values);
  } catch (const std::exception&) {
    withContext(context(), [] { throw; });
    throw;  // withContext throws it again, with the context
  }
  if (decimal.number.empty() && !firstDecimal.empty()) decimal.note(firstDecimal, place());
}

// The warning of fileName whose coordinates had fractions (decimal), or empty when none had:
// '<file>: coordinates with a decimal fraction are rounded to the nearest pixel (the first,
// "25.4", in TextRegion 1)'.
std::string decimalWarning(const std::string& fileName, const FirstDecimal& decimal);

}  // namespace segscore
