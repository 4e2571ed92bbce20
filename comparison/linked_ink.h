// The ink of a ground-truth region that none of the result regions linked to it covers: the
// part of a found region that its result regions still miss. Measured in one sweep of painted
// bands for regions whose linked results may overlap one another, where the pairwise shared
// ink cannot tell it.
#pragma once

#include "measures/page_ink.h"
#include "measures/region_bands.h"
#include "measures/region_pixels.h"
#include "regions/region_types.h"

#include <cstdint>
#include <vector>

namespace segscore {

// Per region i of gt, the ink pixels inside it (painted alone) and inside none of the regions
// of result that linked[i] names (indices into result). REQUIRES: linked.size() == gt.size(),
// every index in linked a position in result.
CountList inkOutsideLinked(const ContourList& gt, const ContourList& result,
                           const std::vector<std::vector<int>>& linked, const InkPage& page,
                           std::int64_t rowBudget = kBandRowBudget);

}  // namespace segscore
