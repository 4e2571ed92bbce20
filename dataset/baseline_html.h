// The HTML report of a dataset scored at the level of baselines: report.html with the
// dataset's baseline figures and a table of its pages, and a page of HTML per page with both
// sides' baselines drawn over the page image (or over a blank page of its size): the ground
// truth's in blue, each result line coloured by its precision, from red (0) to green (1).
#pragma once

#include "dataset/dataset_summary.h"
#include "evaluation/baseline_evaluation.h"

#include <opencv2/core.hpp>

#include <string>

namespace segscore {

struct BaselinePageReport {
  const PageRow* row = nullptr;
  const BaselineEvaluation* evaluation = nullptr;  // null for a failed page
  std::string pictureFile;             // the page's picture beside the page (PNG); empty: none
  double scale = 1;                    // the picture's pixels per page pixel
  cv::Size pageSize;                   // the page in its pixels, for the drawing
  std::string previousPage, nextPage;  // neighbours' file names; empty: none
  std::string datasetReport = "report.html";
};

// The page of HTML of one page. REQUIRES: row set.
std::string baselinePageHtml(const BaselinePageReport& page);

// report.html of the dataset; each row links to its row.htmlPage.
std::string baselineDatasetReportHtml(const DatasetSummary& summary);

}  // namespace segscore
