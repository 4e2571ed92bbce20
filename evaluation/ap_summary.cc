#include "evaluation/ap_summary.h"

#include "evaluation/coco_evaluation.h"

#include <cmath>

namespace segscore {

Detections capDetections(const Detections& page, std::int64_t cap) {
  Detections out;
  for (const auto& [kind, detections] : page) {
    KindDetections& kept = out[kind];
    kept.groundTruth = detections.groundTruth;
    std::int64_t taken = 0;
    for (const ScoreGroup& g : detections.groups) {
      if (taken >= cap) break;
      kept.groups.push_back(g);
      taken += g.results;
    }
  }
  return out;
}

namespace {

// COCOeval's -1 for a figure that is not defined.
double orNone(double figure) { return std::isnan(figure) ? -1.0 : figure; }

// Whether the detections hold any kind.
bool anyKind(const AreaDetections& byArea) {
  for (const Detections& d : byArea)
    if (!d.empty()) return true;
  return false;
}

}  // namespace

std::array<double, 12> apSummaryStats(const Detections& all,
                                      const std::array<Detections, 3>& capped,
                                      const AreaDetections& byArea, bool areasKnown) {
  std::array<double, 12> stats;
  stats.fill(-1.0);
  // The area the figures are measured on names nothing here: any will do.
  const AveragePrecision whole = averagePrecisionOf(all, APArea::kInk);
  stats[0] = orNone(whole.mAP);
  stats[1] = orNone(whole.mAP50);
  stats[2] = orNone(whole.mAP75);
  for (std::size_t k = 0; k < capped.size(); ++k)
    stats[6 + k] = orNone(averagePrecisionOf(capped[k], APArea::kInk).mAR);
  if (areasKnown)
    for (std::size_t a = 0; a < byArea.size(); ++a) {
      const AveragePrecision ranged = averagePrecisionOf(byArea[a], APArea::kInk);
      stats[3 + a] = orNone(ranged.mAP);
      stats[9 + a] = orNone(ranged.mAR);
    }
  return stats;
}

std::array<double, 12> pageAPSummary(const AveragePrecision& page) {
  std::array<Detections, 3> capped;
  for (std::size_t k = 0; k < capped.size(); ++k)
    capped[k] = capDetections(page.detections, kAPSummaryCaps[k]);
  return apSummaryStats(page.detections, capped, page.areaDetections,
                        page.detections.empty() || anyKind(page.areaDetections));
}

bool carriesScoresOrKinds(const AveragePrecision& ap) {
  if (ap.detections.empty()) return false;
  if (ap.byKind) return true;
  for (const auto& [kind, detections] : ap.detections)
    for (const ScoreGroup& g : detections.groups)
      if (g.score != 1.0) return true;
  return false;
}

const std::array<std::string, 12>& apSummaryNames() {
  static const std::array<std::string, 12> names = {"AP",  "AP50", "AP75",  "APs", "APm", "APl",
                                                    "AR1", "AR10", "AR100", "ARs", "ARm", "ARl"};
  return names;
}

std::vector<std::string> apSummaryLines(const std::array<double, 12>& stats) {
  std::array<std::string, 12> maxDets;
  maxDets.fill("all");
  for (std::size_t k = 0; k < kAPSummaryCaps.size(); ++k)
    maxDets[6 + k] = std::to_string(kAPSummaryCaps[k]);
  return summaryLinesOf(stats, "0.50:0.95", maxDets);
}

void APSummaryPool::add(const AveragePrecision& page) {
  for (std::size_t k = 0; k < capped_.size(); ++k)
    capped_[k].add(capDetections(page.detections, kAPSummaryCaps[k]));
  if (!page.detections.empty() && !anyKind(page.areaDetections)) areasKnown_ = false;
  for (std::size_t a = 0; a < byArea_.size(); ++a) byArea_[a].add(page.areaDetections[a]);
}

std::array<double, 12> APSummaryPool::stats(const Detections& all) {
  std::array<Detections, 3> capped;
  AreaDetections byArea;
  for (std::size_t k = 0; k < capped.size(); ++k) capped[k] = capped_[k].detections();
  for (std::size_t a = 0; a < byArea.size(); ++a) byArea[a] = byArea_[a].detections();
  return apSummaryStats(all, capped, byArea, areasKnown_);
}

}  // namespace segscore
