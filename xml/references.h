// Character data as the readers take it: character references decoded, element text
// condensed, and the white space skipped before text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace segscore {

// Whether text starts with the length bytes at prefix.
inline bool startsWith(std::string_view text, const char* prefix, std::size_t length) {
  return text.size() >= length && text.compare(0, length, std::string_view(prefix, length)) == 0;
}

// White space as std::isspace gives it in the classic locale, without the call.
inline bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether text is all white space (or empty).
inline bool isBlank(std::string_view text) {
  for (const char c : text)
    if (!isSpace(static_cast<unsigned char>(c))) return false;
  return true;
}

// raw decoded into out (utf8: numeric references become UTF-8, else one byte each), up to its
// first NUL byte unless whole; npos, or where a broken numeric reference starts.
std::size_t decodeInto(std::string_view raw, bool utf8, std::string& out, bool whole = false);

// raw condensed (runs of white space one blank, the ends trimmed) and decoded into out; npos,
// or where a broken numeric reference starts.
std::size_t condenseInto(std::string_view raw, bool utf8, std::string& out, bool whole = false);

// Whether text begins with the byte-order mark, U+FFFE or U+FFFF.
inline bool startsWithMark(std::string_view text) {
  return startsWith(text, "\xEF\xBB\xBF", 3) || startsWith(text, "\xEF\xBF\xBE", 3) ||
         startsWith(text, "\xEF\xBF\xBF", 3);
}

// Where the white space at the start of raw ends: blanks and, read as UTF-8, the marks of
// startsWithMark.
inline std::size_t skipLeadingSpace(std::string_view raw, bool utf8) {
  std::size_t i = 0;
  while (i < raw.size()) {
    if (utf8 && startsWithMark(raw.substr(i))) {
      i += 3;
      continue;
    }
    if (!isSpace(static_cast<unsigned char>(raw[i]))) break;
    ++i;
  }
  return i;
}

}  // namespace segscore
