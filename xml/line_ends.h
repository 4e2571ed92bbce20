// The one pass over a file's bytes before it is parsed: where the text ends, its line ends,
// and what the parse's checks need to know of it, found while the bytes are copied.
#pragma once

#include <cstddef>
#include <string>

namespace segscore {

// What the one pass of normaliseLineEnds over a file's bytes finds.
struct TextFacts {
  bool lineEndsChanged = false;               // a CR before the first NUL byte
  bool references = false;                    // an '&' before the first NUL byte
  std::size_t firstBang = std::string::npos;  // the first '!', past a NUL byte too
  // Where the last "xmlns" before the first NUL byte begins (npos if none); found while no
  // CR is met, as the line ends' change moves the text; when it is, the text's end.
  std::size_t lastXmlns = std::string::npos;
  bool leadBytes = false;  // a byte 0xEF (which begins U+FEFF, U+FFFE, U+FFFF) past the first
};

// The text that is parsed: text up to its first NUL byte, with CR LF and a lone CR each read
// as LF; facts says what the pass found.
std::string normaliseLineEnds(const std::string& text, TextFacts& facts);

}  // namespace segscore
