#include "dataset/detection_pool.h"

#include "dataset/dataset_summary.h"
#include "outputs/ap_json.h"

namespace segscore {

void DetectionPool::add(const PageRow& page) {
  if (!page.error.empty() || !page.averagePrecision) return;
  pooled_.add(page.averagePrecision->detections);
  summary_.add(*page.averagePrecision);
  (page.averagePrecision->byKind ? kinds_ : classes_) = true;
}

AveragePrecision DetectionPool::averagePrecision(APArea area) const {
  AveragePrecision ap = averagePrecisionOf(pooled_.detections(), area);
  ap.byKind = !classes_;
  ap.summaryStats = summary_.stats(ap.detections);
  ap.kindSummaryStats = summary_.statsByKind(ap.detections);
  return ap;
}

std::string DetectionPool::categories() const {
  return kinds_ && classes_ ? kMixedCategories : apCategoriesName(!classes_);
}

}  // namespace segscore
