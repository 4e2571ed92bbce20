#include "xml/references.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace segscore {

namespace {

// The number of bytes of the UTF-8 sequence that lead starts, by the lead byte alone: the
// bytes after it are taken along whatever they are (a lead byte before "&amp;" takes its
// "&a" as its own), so that a reference is decoded only where a character starts.
int sequenceLength(unsigned char lead) {
  if (lead < 0xC2) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF5) return 4;
  return 1;
}

// A code point in UTF-8, in up to four bytes: a code above 0x1FFFFF writes nothing (one
// above 0x10FFFF writes the four-byte form of its bits), so that every reference decodes to
// bytes of a fixed length for its value.
void appendUtf8(std::string& out, std::uint64_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x200000) {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes the reference at raw[i] (an '&') into out; returns where the text goes on, or
// npos for a numeric reference that is broken, which the parse refuses:
//   "&#65;", "&#x41;"   the code 65, in UTF-8 when utf8, else the byte of its low 8 bits
//   "&#;", "&#x;"       the code 0, a NUL byte, where a value handed on ends (endAtNul)
//   "&#65", "&#" at the end of a text, or "&#6a;"   broken: a numeric reference ends at
//                       a ';' and holds only digits (hexadecimal after "&#x")
//   "&amp;" "&lt;" "&gt;" "&quot;" "&apos;"   their character
//   "&nbsp;", "& "      the '&' is dropped and the rest read as text
std::size_t decodeReference(std::string_view raw, std::size_t i, bool utf8, std::string& out) {
  if (i + 1 < raw.size() && raw[i + 1] == '#') {
    const bool hex = i + 2 < raw.size() && raw[i + 2] == 'x';
    const std::size_t digits = i + (hex ? 3 : 2);
    const std::size_t end = raw.find(';', digits);
    if (end == std::string_view::npos || (hex && digits >= raw.size())) return std::string::npos;
    // Summed from the last digit, each digit times its place value in 32 bits: a code of
    // more digits than 32 bits hold wraps as that sum does, the same for every file.
    std::uint64_t code = 0;
    std::uint32_t place = 1;
    for (std::size_t k = end; k > digits; --k) {
      const int digit =
          hex ? hexValue(raw[k - 1])
              : (std::isdigit(static_cast<unsigned char>(raw[k - 1])) ? raw[k - 1] - '0' : -1);
      if (digit < 0) return std::string::npos;
      code += static_cast<std::uint32_t>(place * static_cast<std::uint32_t>(digit));
      place *= hex ? 16 : 10;
    }
    if (utf8)
      appendUtf8(out, code);
    else
      out += static_cast<char>(code);
    return end + 1;
  }
  static const struct {
    std::string_view name;
    char value;
  } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (const auto& entity : kEntities)
    if (raw.compare(i, entity.name.size(), entity.name) == 0) {
      out += entity.value;
      return i + entity.name.size();
    }
  // An '&' that starts no reference is dropped.
  return i + 1;
}

// Appends the character at raw[i] (a UTF-8 sequence when utf8, a reference decoded); returns
// where it ends, or npos for a broken numeric reference.
std::size_t appendCharacter(std::string_view raw, std::size_t i, bool utf8, std::string& out) {
  const int length = utf8 ? sequenceLength(static_cast<unsigned char>(raw[i])) : 1;
  if (length == 1) {
    if (raw[i] == '&') return decodeReference(raw, i, utf8, out);
    out += raw[i];
    return i + 1;
  }
  const std::size_t end = std::min(raw.size(), i + static_cast<std::size_t>(length));
  out.append(raw.substr(i, end - i));
  return end;
}

// A value as the readers take it: up to its first NUL byte (a reference "&#0;" or "&#x;"
// gives one), as values are handed on as C strings.
void endAtNul(std::string& value) {
  const std::size_t nul = value.find('\0');
  if (nul != std::string::npos) value.resize(nul);
}

}  // namespace

// raw decoded into out; npos, or where a broken numeric reference starts.
std::size_t decodeInto(std::string_view raw, bool utf8, std::string& out, bool whole) {
  if (raw.find('&') == std::string_view::npos) {
    out.assign(raw);
    return std::string::npos;
  }
  out.clear();
  for (std::size_t i = 0; i < raw.size();) {
    const std::size_t next = appendCharacter(raw, i, utf8, out);
    if (next == std::string::npos) return i;
    i = next;
  }
  if (!whole) endAtNul(out);
  return std::string::npos;
}

// raw condensed and decoded into out; npos, or where a broken numeric reference starts.
std::size_t condenseInto(std::string_view raw, bool utf8, std::string& out, bool whole) {
  out.clear();
  bool space = false;
  for (std::size_t i = skipLeadingSpace(raw, utf8); i < raw.size();) {
    if (isSpace(static_cast<unsigned char>(raw[i]))) {
      space = true;
      ++i;
      continue;
    }
    if (space) out += ' ';
    space = false;
    const std::size_t next = appendCharacter(raw, i, utf8, out);
    if (next == std::string::npos) return i;
    i = next;
  }
  if (!whole) endAtNul(out);
  return std::string::npos;
}

}  // namespace segscore
