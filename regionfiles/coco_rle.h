// COCO's run-length encoded masks ("segmentation": {"size": [h, w], "counts": ...}): the runs
// of an h x w image in column-major order (pixel i is column i / h, row i % h), alternately of
// 0s and 1s, starting with 0s; "counts" is the list of run lengths or, compressed, a string.
// A mask becomes a region of several parts, the rectangles of its pixels, which paint exactly
// its pixels.
#pragma once

#include "regions/region_types.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace segscore {

// The run lengths of COCO's compressed string: each run a signed number in characters '0' to
// 'o' of 5 bits each, least significant first, 0x20 marking that another follows and 0x10 in
// the last one its sign; from the fourth run on, the difference from the run two before.
// Throws std::invalid_argument with the fault, no file named: 'character 4 ('~') is not of
// COCO's compressed RLE (characters '0' to 'o')', 'it ends inside a run', 'run 3 has a
// negative length (-2)'.
std::vector<std::uint32_t> decodeCompressedCounts(std::string_view text);

// The mask of the run lengths counts of an h x w image as a region of several parts
// (Contour::mask): its pixels as disjoint rectangles, each (x0, y0), (x1, y0), (x1, y1),
// (x0, y1), where every row of the rectangle holds a run of 1s from x0 to x1 exactly; no
// points when no pixel is 1. The work is linear in the runs and the rectangles, the columns a
// run spans and a sort per column. Throws std::invalid_argument 'the counts sum to 10, not
// h x w = 12' unless they sum to h * w. REQUIRES: h > 0, w > 0.
Contour maskOutline(const std::vector<std::uint32_t>& counts, int h, int w);

}  // namespace segscore
