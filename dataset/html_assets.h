// The style sheet and scripts the HTML report carries inline in every file it writes: the
// bytes of report_style.css, dataset_report.js and page_report.js beside this header, which
// the build embeds (cmake/EmbedText.cmake).
#pragma once

namespace segscore {

// The CSS of report.html and of every page.
extern const char* const kReportStyle;
// report.html: fills, sorts and filters the page table from the JSON in
// <script id="pages-data" type="application/json">.
extern const char* const kDatasetScript;
// A page: shows a region's account when it is pointed at (in the panel #info, which the style
// keeps in view) and highlights the regions of the other side it shares ink with, from
// <script id="regions-data" type="application/json">.
extern const char* const kPageScript;

}  // namespace segscore
