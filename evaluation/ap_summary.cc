#include "evaluation/ap_summary.h"

#include "evaluation/coco_evaluation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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

namespace {

// The detections of kind alone (none when d has none of it).
Detections oneKind(const Detections& d, const std::string& kind) {
  Detections out;
  if (const auto k = d.find(kind); k != d.end()) out.insert(*k);
  return out;
}

std::array<Detections, 3> cappedOf(const Detections& page) {
  std::array<Detections, 3> capped;
  for (std::size_t k = 0; k < capped.size(); ++k)
    capped[k] = capDetections(page, kAPSummaryCaps[k]);
  return capped;
}

}  // namespace

KindAPSummaries apSummaryByKind(const Detections& all, const std::array<Detections, 3>& capped,
                                const AreaDetections& byArea, bool areasKnown) {
  KindAPSummaries out;
  for (const auto& entry : all) {
    const std::string& kind = entry.first;
    std::array<Detections, 3> kindCapped;
    AreaDetections kindByArea;
    for (std::size_t k = 0; k < capped.size(); ++k) kindCapped[k] = oneKind(capped[k], kind);
    for (std::size_t a = 0; a < byArea.size(); ++a) kindByArea[a] = oneKind(byArea[a], kind);
    out[kind] = apSummaryStats(oneKind(all, kind), kindCapped, kindByArea, areasKnown);
  }
  return out;
}

std::array<double, 12> pageAPSummary(const AveragePrecision& page) {
  return apSummaryStats(page.detections, cappedOf(page.detections), page.areaDetections,
                        page.detections.empty() || anyKind(page.areaDetections));
}

KindAPSummaries pageAPSummaryByKind(const AveragePrecision& page) {
  return apSummaryByKind(page.detections, cappedOf(page.detections), page.areaDetections,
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

std::string apSummaryKindTable(const KindAPSummaries& kinds) {
  std::size_t width = 4;  // "kind"
  for (const auto& entry : kinds) width = std::max(width, entry.first.size());
  std::string table = "kind" + std::string(width - 4, ' ');
  for (const std::string& name : apSummaryNames()) {
    char cell[16];
    std::snprintf(cell, sizeof cell, " %7s", name.c_str());
    table += cell;
  }
  table += "\n";
  for (const auto& [kind, stats] : kinds) {
    table += kind + std::string(width - kind.size(), ' ');
    for (double figure : stats) {
      char cell[32];
      std::snprintf(cell, sizeof cell, " %7.3f", figure);
      table += cell;
    }
    table += "\n";
  }
  return table;
}

void APSummaryPool::add(const AveragePrecision& page) {
  for (std::size_t k = 0; k < capped_.size(); ++k)
    capped_[k].add(capDetections(page.detections, kAPSummaryCaps[k]));
  if (!page.detections.empty() && !anyKind(page.areaDetections)) areasKnown_ = false;
  for (std::size_t a = 0; a < byArea_.size(); ++a) byArea_[a].add(page.areaDetections[a]);
}

void APSummaryPool::pooled(std::array<Detections, 3>& capped, AreaDetections& byArea) {
  for (std::size_t k = 0; k < capped.size(); ++k) capped[k] = capped_[k].detections();
  for (std::size_t a = 0; a < byArea.size(); ++a) byArea[a] = byArea_[a].detections();
}

std::array<double, 12> APSummaryPool::stats(const Detections& all) {
  std::array<Detections, 3> capped;
  AreaDetections byArea;
  pooled(capped, byArea);
  return apSummaryStats(all, capped, byArea, areasKnown_);
}

KindAPSummaries APSummaryPool::statsByKind(const Detections& all) {
  std::array<Detections, 3> capped;
  AreaDetections byArea;
  pooled(capped, byArea);
  return apSummaryByKind(all, capped, byArea, areasKnown_);
}

}  // namespace segscore
