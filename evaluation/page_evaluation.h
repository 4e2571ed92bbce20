// One evaluation of a page: the image, the ground truth rewritten as a contour label file
// and read back, the result, the 31 figures and the report. The dialogue, the one-page
// command and the batch all run evaluatePage; evaluate is the dialogue's frame around it.
#pragma once

#include "regions/summary_figures.h"

#include <string>
#include <utility>
#include <vector>

// Where one evaluation reads and writes.
struct EvaluationPaths {
  std::string reportPath;  // the "evaluation" report; empty: no report is written
  std::string imagePath;
  std::string groundTruthPath;
  std::string resultPath;
  std::string convertedGroundTruthPath;  // the ground truth as a contour label file
};

// groundTruthPath followed by "_converted": "gt/page.xml" gives "gt/page.xml_converted".
std::string makeConvertedPath(std::string groundTruthPath);

// Another region's share of a region's ink.
struct SharedInk {
  int position = 0;  // 1-based position of the other region in its file
  int pixels = 0;    // ink pixels the two regions share
};

// What became of one region of either side. status is "scored", "oversized" (polygon above
// three quarters of the page), "no ink", or, on the result side, "unlabelled" (a label
// other than 0 and 1).
struct RegionAccount {
  int position = 0;     // 1-based position in its file
  std::string element;  // ground truth: "TextRegion" or "ImageRegion"; result: empty
  std::string id;       // ground truth: the "id" attribute, if any
  int label = 0;
  std::string status;
  int ink = 0;                      // ink pixels inside the region (0 unless scored)
  std::vector<SharedInk> overlaps;  // regions of the other side and the same class sharing ink
  double coverage = 0;              // ground truth: the share of its ink inside result regions
  bool falseAlarm = false;          // result: scored and sharing ink with no ground-truth region
};

struct PageEvaluation {
  SummaryFigures figures;
  std::vector<RegionAccount> groundTruth;  // every text and image region of the page file
  std::vector<RegionAccount> result;       // every region of the result file
  // Region elements of the page file that are not read, with their counts: other kinds
  // ("GraphicRegion"), and text or image regions not directly under a "Page"
  // ("TextRegion inside TableRegion").
  std::vector<std::pair<std::string, int>> unreadGroundTruthRegions;
};

// Runs one evaluation. Reads the image (refusing one that cannot be read or has no
// pixels), writes the converted ground truth afresh at convertedGroundTruthPath, reads it
// back and the result, scores both and, when reportPath is set, writes the report. Throws
// std::exception with a message that names the file and the place on any failure; no
// report is then written and an earlier one stays as it was. A report path that is one of
// the evaluation's own files is refused before anything is written.
PageEvaluation evaluatePage(const EvaluationPaths& paths);

// The dialogue's evaluation: writes "processing...", runs evaluatePage with the converted
// ground truth beside the ground truth, writes "done.". Failures propagate, and "done." is
// then not written.
void evaluate(std::string reportPath, std::string imagePath, std::string groundTruthPath,
              std::string resultPath);
