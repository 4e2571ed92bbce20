#include "xml/line_ends.h"

#include <algorithm>
#include <cstring>

namespace segscore {

namespace {

// Whether "xm" occurs in the n bytes at p: a loop without branches, which the compiler
// vectorises, so that the search for "xmlns" reads only the few blocks that may hold it.
bool mayHoldXmlns(const char* p, std::size_t n) {
  unsigned char any = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) any |= (p[i] == 'x') & (p[i + 1] == 'm');
  return any != 0;
}

}  // namespace

// A text ends at its first NUL byte (what follows is not read: a file padded with NUL bytes
// reads as its text), and CR LF and a lone CR read as LF, so that the places in messages
// and the saved print do not depend on the line ends. The bytes are looked at and copied in
// one pass of blocks that stay in the cache, as a large file would be read again for each
// look.
std::string normaliseLineEnds(const std::string& text, TextFacts& facts) {
  constexpr std::size_t kBlock = 8192;
  const std::size_t size = text.size();
  std::size_t end = size;
  std::string copy;
  copy.reserve(size + 1);  // and the NUL byte that parse() puts after it
  for (std::size_t at = 0; at < size; at += kBlock) {
    const char* block = text.data() + at;
    const std::size_t length = std::min(kBlock, size - at);
    if (facts.firstBang == std::string::npos)
      if (const void* bang = std::memchr(block, '!', length))
        facts.firstBang = at + static_cast<std::size_t>(static_cast<const char*>(bang) - block);
    if (end < size) {
      if (facts.firstBang != std::string::npos) break;
      continue;
    }
    std::size_t kept = length;
    if (const void* nul = std::memchr(block, '\0', length)) {
      kept = static_cast<std::size_t>(static_cast<const char*>(nul) - block);
      end = at + kept;
    }
    facts.references = facts.references || std::memchr(block, '&', kept) != nullptr;
    facts.leadBytes = facts.leadBytes || (kept > 0 && std::memchr(block + (at == 0), '\xEF',
                                                                  kept - (at == 0)) != nullptr);
    facts.lineEndsChanged = facts.lineEndsChanged || std::memchr(block, '\r', kept) != nullptr;
    if (facts.lineEndsChanged) {
      facts.lastXmlns = end < size ? end : size;
    } else if (const std::size_t reach = std::min(size - at, kept + 4);
               kept > 0 && mayHoldXmlns(block, reach)) {
      // Those that begin in the block, though they end in the next; none holds a NUL byte.
      for (const char* from = block;;) {
        const void* found =
            memmem(from, reach - static_cast<std::size_t>(from - block), "xmlns", 5);
        if (!found) break;
        from = static_cast<const char*>(found);
        facts.lastXmlns = at + static_cast<std::size_t>(from - block);
        ++from;
      }
    }
    copy.append(block, kept);
  }
  if (!facts.lineEndsChanged) return copy;
  std::string out;
  out.reserve(end + 1);
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < end && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace segscore
