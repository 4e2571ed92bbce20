// The rules of character data, case by case: each reference as references.cc states it,
// and white space as element text and leading text are read.
#include "xml/references.h"

#include <gtest/gtest.h>

#include <string>

namespace segscore {

namespace {

// What both functions return when no reference is broken.
constexpr std::size_t kNone = std::string::npos;

}  // namespace

// 4294967361 is 4294967296 + 65, so its low 8 bits are 65, an "A". The code 0x110000 gives F4 90
// 80 80: shifted right by 18 it is 4, and its next six bits are 0x10. With UTF-8 the lead byte C3
// claims two bytes and takes the '&' along, which leaves "amp;" as text; without it the '&' is met
// by itself and decoded.
TEST(DecodeInto, DecodesEachReferenceAsItsRuleSays) {
  const struct {
    const char* what;
    std::string raw;
    bool utf8, whole;
    std::string value;   // when it decodes
    std::size_t broken;  // where the broken reference starts; kNone when it decodes
  } cases[] = {
      {"no reference: as it stands", "a<b", false, false, "a<b", kNone},
      {"the five entities", "&amp;&lt;&gt;&quot;&apos;", false, false, "&<>\"'", kNone},
      {"an unknown entity loses its '&'", "&nbsp;x", false, false, "nbsp;x", kNone},
      {"a lone '&' is dropped", "a & b&", false, false, "a  b", kNone},
      {"decimal and hexadecimal", "&#65;&#x42;&#x6a;", false, false, "ABj", kNone},
      {"one byte without UTF-8", "&#233;", false, false, "\xE9", kNone},
      {"UTF-8 with it", "&#233;&#x20AC;", true, false, "\xC3\xA9\xE2\x82\xAC", kNone},
      {"the low 8 bits of a large code", "&#4294967361;", false, false, "A", kNone},
      {"above 0x1FFFFF nothing in UTF-8", "a&#x200000;b", true, false, "ab", kNone},
      {"above 0x10FFFF four bytes", "&#x110000;", true, false, "\xF4\x90\x80\x80", kNone},
      {"no digits: a NUL, where a value ends", "a&#;b&#x;c", false, false, "a", kNone},
      {"the NUL kept in a whole value", "a&#;b", false, true, std::string("a\0b", 3), kNone},
      {"a UTF-8 lead byte takes the bytes after it", "\xC3&amp;", true, false, "\xC3&amp;", kNone},
      {"without UTF-8 the reference after it decodes", "\xC3&amp;", false, false, "\xC3&", kNone},
      {"a numeric reference at the end of a text is refused", "ab&#65", false, false, "", 2},
      {"\"&#\" at the end too", "ab&#", false, false, "", 2},
      {"\"&#x\" at the end too", "&#x", false, false, "", 0},
      {"a letter in a decimal reference", "x&#6a;", false, false, "", 1},
      {"a non-hexadecimal digit", "&#x4G;", false, false, "", 0},
      {"a blank inside", "&# 65;", false, false, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    const std::size_t broken = decodeInto(c.raw, c.utf8, out, c.whole);
    EXPECT_EQ(broken, c.broken);
    // On a broken reference decodeInto returns early and leaves in out what it had decoded so far,
    // "ab" for "ab&#65", so out is compared only when the decoding succeeds.
    if (c.broken == kNone) {
      EXPECT_EQ(out, c.value);
    }
  }
}

// A run of white space is only noted, and its blank written before the next character, so a run at
// the end leaves nothing. "&#32;" is no white space while condensing: its decoded blank stands
// between the two written for the runs around it, which makes three.
TEST(CondenseInto, MakesRunsOfWhiteSpaceOneBlankAndSkipsMarksBeforeUtf8Text) {
  const struct {
    const char* what;
    std::string raw;
    bool utf8;
    std::string value;
  } cases[] = {
      {"runs and ends", "\n  one \t two\n\n three  ", false, "one two three"},
      {"a reference decoded after condensing", "a &#32; b", false, "a   b"},
      {"marks before UTF-8 text skipped", "\xEF\xBB\xBF \xEF\xBF\xBEx", true, "x"},
      {"marks inside kept", "x \xEF\xBF\xBFy", true, "x \xEF\xBF\xBFy"},
      {"without UTF-8 a mark is text", "\xEF\xBB\xBFx", false, "\xEF\xBB\xBFx"},
      {"blank", " \t\r\n\v\f", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    EXPECT_EQ(condenseInto(c.raw, c.utf8, out), kNone);
    EXPECT_EQ(out, c.value);
    // Holds for these rows only because none condenses to blanks alone: "&#32;" would give " ",
    // which is blank but not empty.
    EXPECT_EQ(isBlank(out), c.value.empty());
  }
}

}  // namespace segscore
