// One page of a batch at the level of baselines: its baselines scored, its row filled, and
// with html its page of HTML (and its image, scaled, beside it) written.
#pragma once

#include "dataset/batch_run.h"

#include <string>

namespace segscore {

// Scores page's baselines with settings.baselines into row (its figures and warnings); with
// settings.overlays or settings.html also writes the page's picture (over its image when it
// has one), and with settings.html its page of HTML, linked to previousPage and nextPage. Throws
// std::exception naming the file on a failure. REQUIRES: settings.baselines set.
void evaluateBaselinePage(const PageEntry& page, PageRow& row, const BatchSettings& settings,
                          const std::string& previousPage, const std::string& nextPage);

// The page of HTML of a failed page at this level, as the other levels write one.
std::string failedBaselinePageHtml(const PageRow& row, const BatchSettings& settings,
                                   const std::string& previousPage, const std::string& nextPage);

}  // namespace segscore
