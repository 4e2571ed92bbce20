#include "dataset/list_digest.h"

#include "fileio/resolved_paths.h"

#include <cstdint>

namespace segscore {

namespace {

// FNV-1a: enough to tell lists apart (not against someone forging a list on purpose), and
// no cryptographic library needed.
constexpr std::uint64_t kPrime = 0x100000001b3ULL;

// FNV-1a over the name's bytes and the zero byte that ends it, so that the names "ab", "c"
// differ from "a", "bc".
void addName(std::uint64_t& hash, const std::string& name) {
  for (const unsigned char c : name) hash = (hash ^ c) * kPrime;
  hash *= kPrime;
}

}  // namespace

std::string listDigest(const std::vector<PageEntry>& pages) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  FolderResolver folders;
  for (const auto& page : pages) {
    for (const std::string* name : {&page.image, &page.groundTruth, &page.result})
      addName(hash, *name);
    // The files themselves, where the list names them: its relative names alone would be
    // the same for a copy of the list beside other files.
    for (const std::string* path : {&page.imagePath, &page.groundTruthPath, &page.resultPath})
      addName(hash, path->empty() || (path == &page.imagePath && page.image.empty())
                        ? std::string()
                        : folders.resolve(*path));
  }
  static const char kHex[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) text[i] = kHex[hash & 0xf];
  return text;
}

}  // namespace segscore
