/*
 * Checks formatInt and parseInt at both ends of the int range, and parseInt on malformed text,
 * down to its exception types and message.
 */
#include "regions/number_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>

namespace segscore {

TEST(FormatInt, WritesAsPrintfDoes) {
  EXPECT_EQ(formatInt(0), "0");
  EXPECT_EQ(formatInt(-12), "-12");
  EXPECT_EQ(formatInt(INT_MAX), "2147483647");
  EXPECT_EQ(formatInt(INT_MIN), "-2147483648");
}

TEST(ParseInt, ReadsLikeStoi) {
  const struct {
    std::string text;
    int value;
  } cases[] = {
      {"42", 42},
      {"  42 ", 42},
      {"+7", 7},
      {"-7", -7},
      {"12abc", 12},
      {"\t\n 9", 9},
      {"007", 7},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"00000000000000000000001", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseInt(c.text), c.value);
    // std::stoi serves as a second reference, so the table cannot drift from the rules parseInt
    // follows.
    EXPECT_EQ(parseInt(c.text), std::stoi(c.text));
  }
}

TEST(ParseInt, RejectsTextWithoutDigitsAndValuesBeyondInt) {
  for (const std::string text : {"", " ", "abc", "-", "+", "- 1", "+-1", ".5"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(parseInt(text), std::invalid_argument);
  }
  // One step past each end of the range, then a run too long even for 64 bits.
  for (const std::string text : {"2147483648", "-2147483649", "99999999999999999999999"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(parseInt(text), std::out_of_range);
  }
}

TEST(ParseInt, MessageQuotesTheText) {
  try {
    parseInt("x1");
    // Reached only if parseInt returns, which would otherwise let the test pass without checking
    // the message.
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "no number in \"x1\"");
  }
}

}  // namespace segscore
