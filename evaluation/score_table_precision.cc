#include "evaluation/score_table_precision.h"

#include <array>

namespace segscore {

namespace {

// The least number of true positives whose recall, as a double, reaches each recall point: a
// curve point is at or past recall point r exactly when its true positives reach need[r], so
// that the points are found by comparing whole numbers, with the divisions precisionOf makes.
std::array<std::int64_t, kRecallPointCount> truePositivesNeeded(std::int64_t groundTruth) {
  std::array<std::int64_t, kRecallPointCount> need{};
  const double gt = static_cast<double>(groundTruth);
  const auto reaches = [&](std::int64_t tp, double point) {
    return static_cast<double>(tp) / gt >= point;
  };
  for (int r = 0; r < kRecallPointCount; ++r) {
    const double point = recallPoint(r);
    std::int64_t tp = static_cast<std::int64_t>(point * gt);
    while (tp > 0 && reaches(tp - 1, point)) --tp;
    while (!reaches(tp, point)) ++tp;
    need[static_cast<std::size_t>(r)] = tp;
  }
  return need;
}

// Whether tp / all > bestTp / bestAll, exactly.
bool higherPrecision(std::int64_t tp, std::int64_t all, std::int64_t bestTp, std::int64_t bestAll) {
  using Wide = __int128;
  return static_cast<Wide>(tp) * bestAll > static_cast<Wide>(bestTp) * all;
}

}  // namespace

KindPrecision precisionOfScoreTable(const ScoreGroup* groups, std::size_t count,
                                    std::int64_t groundTruth, ScoreTableScratch& scratch) {
  KindPrecision k;
  k.groundTruth = groundTruth;
  for (std::size_t g = 0; g < count; ++g) k.results += groups[g].results;
  if (groundTruth == 0) {
    setUndefinedPrecision(k);
    return k;
  }
  // Only the points where a threshold's true positives grow matter: a point of no new match
  // has the recall of the point before it and a lower precision, so the first point at a
  // recall is always one where they grew, and the highest precision at or past a recall
  // always lies on one of them too. Each threshold's such points: tp and all of the curve.
  std::array<std::size_t, kIoUThresholdCount> points{};
  scratch.tp.resize(count * kIoUThresholdCount);
  scratch.all.resize(count * kIoUThresholdCount);
  std::array<std::int64_t, kIoUThresholdCount> tp{};
  std::int64_t all = 0;
  for (std::size_t g = 0; g < count; ++g) {
    const ScoreGroup& group = groups[g];
    if (group.results == 0) continue;
    all += group.results;
    for (int t = 0; t < kIoUThresholdCount; ++t) {
      if (group.matched[t] == 0) continue;
      tp[t] += group.matched[t];
      const std::size_t at = static_cast<std::size_t>(t) * count + points[t]++;
      scratch.tp[at] = tp[t];
      scratch.all[at] = all;
    }
  }
  const std::array<std::int64_t, kRecallPointCount> need = truePositivesNeeded(groundTruth);
  const double gt = static_cast<double>(groundTruth);
  for (int t = 0; t < kIoUThresholdCount; ++t) {
    const std::int64_t* pointTp = scratch.tp.data() + static_cast<std::size_t>(t) * count;
    const std::int64_t* pointAll = scratch.all.data() + static_cast<std::size_t>(t) * count;
    // From the last point back: the highest precision so far is the interpolated precision of
    // every recall point whose first point at or past it is this one.
    std::array<double, kRecallPointCount> precision{};
    int r = kRecallPointCount - 1;
    while (r >= 0 && need[static_cast<std::size_t>(r)] > tp[t]) --r;
    std::int64_t bestTp = 0, bestAll = 1;
    for (std::size_t i = points[t]; i-- > 0 && r >= 0;) {
      if (higherPrecision(pointTp[i], pointAll[i], bestTp, bestAll))
        bestTp = pointTp[i], bestAll = pointAll[i];
      const std::int64_t before = i == 0 ? -1 : pointTp[i - 1];
      const double value = static_cast<double>(bestTp) / static_cast<double>(bestAll);
      for (; r >= 0 && need[static_cast<std::size_t>(r)] > before; --r)
        precision[static_cast<std::size_t>(r)] = value;
    }
    double sum = 0;
    for (const double p : precision) sum += p;
    k.APAt[t] = sum / kRecallPointCount;
    k.recallAt[t] = all == 0 ? 0.0 : static_cast<double>(tp[t]) / gt;
  }
  setKindMeans(k);
  return k;
}

}  // namespace segscore
