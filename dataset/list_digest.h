// Which list a summary or a journal was made from, so that the shards of two different lists
// (of the same length, say, or naming the same relative paths in two folders) are never merged
// and a journal is never resumed on another list.
#pragma once

#include "dataset/page_list.h"

#include <string>
#include <vector>

namespace segscore {

// A 64-bit FNV-1a digest, as 16 lower-case hex digits, of the pages in list order: each
// page's image, ground truth and result as the list or the folders give them, then the files
// they resolve to (fileio/resolved_paths.h: absolute, the folders' links followed; an image
// that the ground truth names stays out, as it is found later), each followed by a zero byte.
// Lists that differ only in comments, blank lines, a header, a byte-order mark or line ends
// give the same digest: they name the same pages. Two datasets whose lists name the same
// relative paths in two folders give different ones. Summaries keep the digest as text, so
// those written before it covered the files read back as before.
std::string listDigest(const std::vector<PageEntry>& pages);

}  // namespace segscore
