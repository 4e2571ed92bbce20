#include "evaluation/pooled_precision.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace segscore {

std::vector<PooledGroup> pooledGroups(
    const std::array<std::vector<const KindDetections*>, 2>& runs) {
  struct Placed {
    double score;
    PooledGroup group;
  };
  std::vector<Placed> placed;
  for (std::uint8_t r = 0; r < 2; ++r)
    for (std::size_t i = 0; i < runs[r].size(); ++i) {
      if (!runs[r][i]) continue;
      for (const ScoreGroup& g : runs[r][i]->groups) {
        Placed p{g.score, {}};
        p.group.page = static_cast<std::uint32_t>(i);
        p.group.run = r;
        p.group.results = static_cast<std::int32_t>(g.results);
        for (int t = 0; t < kIoUThresholdCount; ++t) {
          p.group.matched[t] = static_cast<std::int32_t>(g.matched[t]);
          if (g.matched[t] > 0) p.group.matchedAt |= static_cast<std::uint16_t>(1u << t);
          p.group.ignored[t] = static_cast<std::int32_t>(g.ignored[t]);
          p.group.anyIgnored = p.group.anyIgnored || g.ignored[t] > 0;
        }
        placed.push_back(p);
      }
    }
  std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    return std::make_tuple(-a.score, a.group.run, a.group.page) <
           std::make_tuple(-b.score, b.group.run, b.group.page);
  });
  std::vector<PooledGroup> groups;
  groups.reserve(placed.size());
  for (std::size_t k = 0; k < placed.size(); ++k) {
    groups.push_back(placed[k].group);
    groups.back().endsScore = k + 1 == placed.size() || placed[k + 1].score != placed[k].score;
  }
  return groups;
}

namespace {

// The least number of true positives whose recall, as a double, reaches each recall point: a
// curve point is at or past recall point r exactly when its true positives reach need[r], so
// that points are found by comparing whole numbers, with the divisions precisionOf makes.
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

// A curve's point: the true positives and results so far.
struct Point {
  std::int64_t tp = 0, all = 1;
};

// Whether a's precision is above b's, exactly: in 64 bits while the counts stay below 2^31,
// as they nearly always do, else in 128.
bool higherPrecision(const Point& a, const Point& b) {
  constexpr std::int64_t kNarrow = std::int64_t{1} << 31;
  if (a.all < kNarrow && b.all < kNarrow) return a.tp * b.all > b.tp * a.all;
  using Wide = __int128;
  return static_cast<Wide>(a.tp) * b.all > static_cast<Wide>(b.tp) * a.all;
}

// One pool's curves, kept as the pass goes. The interpolated precision at recall point r is
// the highest precision of the points whose true positives reach need[r]; so each point only
// counts towards the highest precision of its bucket, the points between two recall points
// (need[b] <= tp < need[b + 1]), and a suffix maximum over the 101 buckets ends it. Only
// the points where a threshold's true positives grow are looked at: a point of no new match
// has those of the point before it and a lower precision.
struct PoolCurves {
  std::int64_t groundTruth = 0;
  std::array<std::int64_t, kRecallPointCount> need{};
  std::array<std::int64_t, kIoUThresholdCount> tp{};
  std::int64_t all = 0;
  // Per threshold, the results ignored so far (on crowd regions): the curve's results there
  // are all - ignored[t].
  std::array<std::int64_t, kIoUThresholdCount> ignored{};
  unsigned grew = 0;  // the thresholds whose true positives grew at the present score
  // Per threshold: the bucket of the last point, the true positives that begin the next one,
  // the best point of that bucket so far (kept apart so that the pass touches few places),
  // and the best of each bucket before it.
  std::array<int, kIoUThresholdCount> bucket{};
  std::array<std::int64_t, kIoUThresholdCount> nextBucket{};
  std::array<Point, kIoUThresholdCount> bucketBest{};
  std::array<std::array<Point, kRecallPointCount>, kIoUThresholdCount> best{};

  explicit PoolCurves(std::int64_t gt) : groundTruth(gt) {
    if (gt == 0) return;
    need = truePositivesNeeded(gt);
    nextBucket.fill(need[1]);
  }

  // The present score's points, after all of its groups.
  void endScore() {
    for (unsigned bits = grew; bits != 0; bits &= bits - 1) {
      const int t = __builtin_ctz(bits);
      const Point point{tp[t], all - ignored[t]};
      if (point.tp >= nextBucket[t]) {
        // Past the bucket: it is done, as the true positives only grow.
        int& b = bucket[t];
        best[t][static_cast<std::size_t>(b)] = bucketBest[t];
        while (b + 1 < kRecallPointCount && need[static_cast<std::size_t>(b) + 1] <= point.tp) ++b;
        nextBucket[t] = b + 1 < kRecallPointCount ? need[static_cast<std::size_t>(b) + 1]
                                                  : std::numeric_limits<std::int64_t>::max();
        bucketBest[t] = point;
      } else if (higherPrecision(point, bucketBest[t])) {
        bucketBest[t] = point;
      }
    }
    grew = 0;
  }

  KindPrecision figures() {
    for (int t = 0; t < kIoUThresholdCount; ++t)
      best[t][static_cast<std::size_t>(bucket[t])] = bucketBest[t];
    KindPrecision k;
    k.groundTruth = groundTruth;
    k.results = all;
    if (groundTruth == 0) {
      setUndefinedPrecision(k);
      return k;
    }
    const double gt = static_cast<double>(groundTruth);
    for (int t = 0; t < kIoUThresholdCount; ++t) {
      std::array<double, kRecallPointCount> precision{};
      Point highest;
      for (int r = kRecallPointCount; r-- > 0;) {
        if (higherPrecision(best[t][static_cast<std::size_t>(r)], highest))
          highest = best[t][static_cast<std::size_t>(r)];
        precision[static_cast<std::size_t>(r)] =
            highest.tp == 0 ? 0.0
                            : static_cast<double>(highest.tp) / static_cast<double>(highest.all);
      }
      double sum = 0;
      for (const double p : precision) sum += p;
      k.APAt[t] = sum / kRecallPointCount;
      k.recallAt[t] = all == 0 ? 0.0 : static_cast<double>(tp[t]) / gt;
    }
    setKindMeans(k);
    return k;
  }
};

}  // namespace

std::array<KindPrecision, 2> pooledPrecision(const std::vector<PooledGroup>& groups,
                                             const std::array<std::int64_t, 2>& groundTruth,
                                             const std::uint32_t* weights,
                                             const std::uint8_t* swapped) {
  std::array<PoolCurves, 2> pools = {PoolCurves(groundTruth[0]), PoolCurves(groundTruth[1])};
  for (const PooledGroup& g : groups) {
    const std::int64_t w = weights ? weights[g.page] : 1;
    if (w != 0) {
      PoolCurves& pool = pools[swapped ? g.run ^ swapped[g.page] : g.run];
      pool.all += w * g.results;
      for (int t = 0; t < kIoUThresholdCount; ++t) pool.tp[t] += w * g.matched[t];
      pool.grew |= g.matchedAt;
      if (g.anyIgnored)
        for (int t = 0; t < kIoUThresholdCount; ++t) pool.ignored[t] += w * g.ignored[t];
    }
    if (g.endsScore)
      for (PoolCurves& pool : pools) pool.endScore();
  }
  return {pools[0].figures(), pools[1].figures()};
}

}  // namespace segscore
