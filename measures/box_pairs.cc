#include "measures/box_pairs.h"

#include <algorithm>
#include <utility>

namespace segscore {

namespace {

using Point = std::pair<std::int64_t, std::int64_t>;

// The pairs (p of ps, q of qs) with p.first < q.first and p.second < q.second: qs in order of
// first, the ps before each counted by second in a Fenwick tree.
std::int64_t countBelowLeft(std::vector<Point> ps, std::vector<Point> qs) {
  std::sort(ps.begin(), ps.end());
  std::sort(qs.begin(), qs.end());
  std::vector<std::int64_t> ys;
  for (const Point& p : ps) ys.push_back(p.second);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<std::int64_t> tree(ys.size() + 1, 0);
  std::int64_t count = 0;
  std::size_t next = 0;
  for (const Point& q : qs) {
    for (; next < ps.size() && ps[next].first < q.first; ++next) {
      const std::size_t at = std::lower_bound(ys.begin(), ys.end(), ps[next].second) - ys.begin();
      for (std::size_t i = at + 1; i < tree.size(); i += i & (~i + 1)) ++tree[i];
    }
    // The ps so far whose second is below q's.
    for (std::size_t i = std::lower_bound(ys.begin(), ys.end(), q.second) - ys.begin(); i > 0;
         i -= i & (~i + 1))
      count += tree[i];
  }
  return count;
}

// The pairs (u of us, v of vs) with u < v.
std::int64_t countLess(std::vector<std::int64_t> us, const std::vector<std::int64_t>& vs) {
  std::sort(us.begin(), us.end());
  std::int64_t count = 0;
  for (std::int64_t v : vs) count += std::lower_bound(us.begin(), us.end(), v) - us.begin();
  return count;
}

}  // namespace

std::int64_t countMeetingBoxes(const std::vector<cv::Rect>& a, const std::vector<cv::Rect>& b) {
  // Inclusive edges of the non-empty boxes.
  struct Edges {
    std::vector<std::int64_t> left, right, top, bottom;
  };
  const auto edgesOf = [](const std::vector<cv::Rect>& boxes) {
    Edges e;
    for (const cv::Rect& r : boxes) {
      if (r.empty()) continue;
      e.left.push_back(r.x);
      e.right.push_back(static_cast<std::int64_t>(r.x) + r.width - 1);
      e.top.push_back(r.y);
      e.bottom.push_back(static_cast<std::int64_t>(r.y) + r.height - 1);
    }
    return e;
  };
  const Edges ea = edgesOf(a), eb = edgesOf(b);
  const std::size_t na = ea.left.size(), nb = eb.left.size();
  // Every pair, less those apart across or apart down, plus those apart both ways, counted
  // twice: a box of a left of or right of one of b, above it or below it.
  const std::int64_t apartAcross = countLess(ea.right, eb.left) + countLess(eb.right, ea.left);
  const std::int64_t apartDown = countLess(ea.bottom, eb.top) + countLess(eb.bottom, ea.top);
  std::int64_t apartBoth = 0;
  for (const int across : {1, -1}) {
    for (const int down : {1, -1}) {
      // across 1: a's right edge left of b's left edge; -1: a's left edge right of b's right
      // edge (negated, so that both are "less"); down likewise.
      std::vector<Point> ps, qs;
      for (std::size_t i = 0; i < na; ++i)
        ps.push_back({across * (across > 0 ? ea.right[i] : ea.left[i]),
                      down * (down > 0 ? ea.bottom[i] : ea.top[i])});
      for (std::size_t j = 0; j < nb; ++j)
        qs.push_back({across * (across > 0 ? eb.left[j] : eb.right[j]),
                      down * (down > 0 ? eb.top[j] : eb.bottom[j])});
      apartBoth += countBelowLeft(std::move(ps), std::move(qs));
    }
  }
  return static_cast<std::int64_t>(na) * static_cast<std::int64_t>(nb) - apartAcross - apartDown +
         apartBoth;
}

}  // namespace segscore
