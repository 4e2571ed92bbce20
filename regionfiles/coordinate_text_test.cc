#include "regionfiles/coordinate_text.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace segscore {

namespace {

// What a read of text gives: its values and first fraction, or the fault's type and message.
struct Reading {
  std::vector<int> values;
  std::string firstDecimal, fault;
  bool operator==(const Reading& other) const {
    return values == other.values && firstDecimal == other.firstDecimal && fault == other.fault;
  }
};

template <class Read>
Reading readingOf(const Read& read) {
  Reading reading;
  try {
    read(reading);
  } catch (const std::invalid_argument& e) {
    reading = {{}, "", std::string("invalid_argument: ") + e.what()};
  } catch (const std::out_of_range& e) {
    reading = {{}, "", std::string("out_of_range: ") + e.what()};
  }
  return reading;
}

// A coordinate text of random pieces: numbers at the edge of the range, fractions that round
// either way, and every kind of separator, doubled or missing.
std::string randomCoordinateText(std::mt19937& random) {
  static const char* const kPieces[] = {"0",
                                        "7",
                                        "10",
                                        "007",
                                        "2147483647",
                                        "2147483648",
                                        "2147483646",
                                        "99999999999999999999",
                                        "1.5",
                                        "1.4999999",
                                        "2.5000001",
                                        "0.000001",
                                        "3.",
                                        ".5",
                                        "2147483647.5",
                                        "2147483646.5",
                                        "2147483647.4",
                                        ",",
                                        " ",
                                        ".",
                                        "-",
                                        "x",
                                        ",,",
                                        "  "};
  const int pieces = std::uniform_int_distribution<int>(0, 8)(random);
  std::string text;
  for (int k = 0; k < pieces; ++k) {
    text += kPieces[std::uniform_int_distribution<std::size_t>(0, std::size(kPieces) - 1)(random)];
    // Mostly one separator between numbers, as files write them.
    if (std::uniform_int_distribution<int>(0, 3)(random) > 0) text += k % 2 ? ' ' : ',';
  }
  return text;
}

}  // namespace

// The one-pass read into reused room against the read through unrounded decimals: the same
// values, the same first fraction, the same fault.
TEST(ParseCoordinateValuesInto, ReadsAsParseCoordinateValuesOnEveryText) {
  std::mt19937 random(11);
  std::vector<int> room = {5, 6, 7};  // left from an earlier text: must not show
  for (int round = 0; round < 20000; ++round) {
    const std::string text = randomCoordinateText(random);
    SCOPED_TRACE(text);
    const Reading expected = readingOf([&](Reading& r) {
      CoordinateValues values = parseCoordinateValues(text);
      r.values = values.values;
      r.firstDecimal = values.firstDecimal;
    });
    const Reading fast = readingOf([&](Reading& r) {
      r.firstDecimal = std::string(parseCoordinateValuesInto(text, room));
      r.values = room;
    });
    ASSERT_EQ(fast.values, expected.values);
    ASSERT_EQ(fast.firstDecimal, expected.firstDecimal);
    ASSERT_EQ(fast.fault, expected.fault);
  }
}

}  // namespace segscore
