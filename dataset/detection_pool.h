// The average precision of a dataset made a page at a time: each page's detections are added to
// the pool as the page comes (in any order: pooling does not depend on it), so that no page
// need hold its detections after, whatever the number of pages.
#pragma once

#include "evaluation/ap_summary.h"
#include "evaluation/average_precision.h"
#include "evaluation/pooled_detections.h"

#include <array>
#include <string>

namespace segscore {

struct PageRow;

class DetectionPool {
 public:
  // Adds the detections of page when it did not fail and has average precision (as COCO
  // pools its images, evaluation/average_precision.h); adds nothing otherwise.
  void add(const PageRow& page);
  // The figures of the pages added, measured on area, with their 12 figures of summarize();
  // byKind when every such page's categories are kinds.
  AveragePrecision averagePrecision(APArea area) const;
  // The categories of the pages added (apCategoriesName), or kMixedCategories when they differ.
  std::string categories() const;

 private:
  mutable PooledDetections pooled_;  // sorted in as the figures are asked for
  mutable APSummaryPool summary_;
  bool kinds_ = false, classes_ = false;  // whether a page added has them
};

}  // namespace segscore
