// Every decision below (a comparison with a tolerance, a floor, the greedy pairing's order)
// depends on the last bits of doubles, so the arithmetic follows the scheme operation by
// operation: sums run in point order from 0.0, and this file is compiled without fused
// multiply-adds. The search structures only leave out point pairs that could not change a
// figure; they never reorder a sum.
#include "measures/baseline_metric.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace segscore {

namespace {

constexpr int kMaxExtent = 100000;     // a longer line is left empty
constexpr int kTickDistance = 5;       // resampled points lie about this far apart
constexpr int kMinResampled = 20;      // a resampled line keeps at least this many points
constexpr double kMaxNeighbour = 250;  // farther lines are no neighbours
constexpr double kRelativeTolerance = 0.25;
constexpr double kAlongWindow = 2.0 * kTickDistance;  // points this far along are across
constexpr double kPi = 3.141592653589793;

// The quotient num / den rounded half up (towards +infinity), exactly. REQUIRES: den > 0.
std::int64_t roundHalfUp(std::int64_t num, std::int64_t den) {
  const std::int64_t twice = 2 * num + den, by = 2 * den;
  return twice >= 0 ? twice / by : -((-twice + by - 1) / by);
}

struct Box {
  int minX = 0, maxX = 0, minY = 0, maxY = 0;
};

// The closed box of the points; [0,0] x [0,0] for none.
Box boxOf(const Polyline& line) {
  if (line.empty()) return {};
  Box b{line[0].x, line[0].x, line[0].y, line[0].y};
  for (const cv::Point& p : line) {
    b.minX = std::min(b.minX, p.x);
    b.maxX = std::max(b.maxX, p.x);
    b.minY = std::min(b.minY, p.y);
    b.maxY = std::max(b.maxY, p.y);
  }
  return b;
}

// The L1 distance from p to the box (0 inside).
double distanceToBox(const cv::Point& p, const Box& b) {
  const auto gap = [](std::int64_t v, std::int64_t lo, std::int64_t hi) {
    return std::max<std::int64_t>({0, lo - v, v - hi});
  };
  return static_cast<double>(gap(p.x, b.minX, b.maxX) + gap(p.y, b.minY, b.maxY));
}

// The direction of a resampled line as cos and sin of its angle, measured with y upwards.
struct Direction {
  double c = 1, s = 0;
};

Direction directionOf(const Polyline& line) {
  const std::size_t n = line.size();
  double theta = 0;
  if (n >= 2) {
    bool vertical = false;
    double m = 0;
    if (n == 2) {
      vertical = line[0].x == line[1].x;
      if (!vertical)
        m = (static_cast<double>(-line[1].y) - static_cast<double>(-line[0].y)) /
            (static_cast<double>(line[1].x) - static_cast<double>(line[0].x));
    } else {
      // The running extremes start at 0 and 10000, as the scheme's do.
      int maxX = 0, minX = 10000;
      bool allEqual = true;
      for (const cv::Point& p : line) {
        maxX = std::max(maxX, p.x);
        minX = std::min(minX, p.x);
        allEqual = allEqual && p.x == line[0].x;
      }
      vertical = allEqual || static_cast<std::int64_t>(maxX) - minX < 2;
      if (!vertical) {
        double s0 = static_cast<double>(n), s1 = 0, s2 = 0, r0 = 0, r1 = 0;
        for (const cv::Point& p : line) {
          const double x = p.x, y = -static_cast<double>(p.y);
          s1 += x;
          s2 += x * x;
          r0 += y;
          r1 += x * y;
        }
        const double det = s0 * s2 - s1 * s1;
        vertical = det < 1e-9;
        if (!vertical) {
          const double f = 1.0 / det;
          const double a = -f * s1, b = f * s0;
          const double ra = r0 * a, rb = r1 * b;
          m = ra + rb;
        }
      }
    }
    theta = vertical ? kPi / 2 : std::atan(m);
    const cv::Point& first = line.front();
    const cv::Point& last = line.back();
    if (-kPi / 2 < theta && theta <= -kPi / 4) {
      if (first.y > last.y) theta += kPi;
    } else if (-kPi / 4 < theta && theta <= kPi / 4) {
      if (first.x > last.x) theta += kPi;
    } else if (kPi / 4 < theta && theta <= kPi / 2) {
      if (first.y < last.y) theta += kPi;
    }
    if (theta < 0) theta += 2 * kPi;
  }
  return {std::cos(theta), std::sin(theta)};
}

// How far q lies from p along and across the direction d, as the scheme rounds it.
double along(const cv::Point& p, const cv::Point& q, const Direction& d) {
  const double u = static_cast<double>(static_cast<std::int64_t>(p.x) - q.x);
  const double v = static_cast<double>(static_cast<std::int64_t>(q.y) - p.y);
  const double a = u * d.c, b = d.s * v;
  return a + b;
}
double across(const cv::Point& p, const cv::Point& q, const Direction& d) {
  const double u = static_cast<double>(static_cast<std::int64_t>(p.x) - q.x);
  const double v = static_cast<double>(static_cast<std::int64_t>(q.y) - p.y);
  const double a = u * d.s, b = v * d.c;
  return a - b;
}

// Whether box a lies within margin of box b along both axes.
bool boxesNear(const Box& a, const Box& b, std::int64_t margin) {
  return static_cast<std::int64_t>(a.minX) - b.maxX <= margin &&
         static_cast<std::int64_t>(b.minX) - a.maxX <= margin &&
         static_cast<std::int64_t>(a.minY) - b.maxY <= margin &&
         static_cast<std::int64_t>(b.minY) - a.maxY <= margin;
}

// The points of lines in square cells, for the points near a point.
class PointGrid {
 public:
  struct Entry {
    int x, y, line;
  };

  // Points within reach of a point (L1) are found by forEachNear. REQUIRES: reach >= 1.
  PointGrid(const std::vector<Polyline>& lines, std::int64_t reach) : reach_(reach) {
    std::size_t count = 0;
    for (const Polyline& line : lines) count += line.size();
    if (count == 0) return;
    Box box;
    bool first = true;
    for (const Polyline& line : lines)
      for (const cv::Point& p : line) {
        if (first) box = {p.x, p.x, p.y, p.y};
        first = false;
        box.minX = std::min(box.minX, p.x);
        box.maxX = std::max(box.maxX, p.x);
        box.minY = std::min(box.minY, p.y);
        box.maxY = std::max(box.maxY, p.y);
      }
    minX_ = box.minX;
    minY_ = box.minY;
    const std::int64_t width = static_cast<std::int64_t>(box.maxX) - box.minX + 1;
    const std::int64_t height = static_cast<std::int64_t>(box.maxY) - box.minY + 1;
    // Cells of a quarter of the reach, so that the cells visited follow the diamond of the
    // points within reach; no more of them than a few per point.
    cell_ = std::max<std::int64_t>(8, (reach + 3) / 4);
    const std::int64_t most = 4 * static_cast<std::int64_t>(count) + 1024;
    while ((width / cell_ + 1) * (height / cell_ + 1) > most) cell_ *= 2;
    columns_ = width / cell_ + 1;
    rows_ = height / cell_ + 1;
    first_.assign(static_cast<std::size_t>(columns_ * rows_ + 1), 0);
    for (const Polyline& line : lines)
      for (const cv::Point& p : line) ++first_[cellOf(p) + 1];
    for (std::size_t k = 1; k < first_.size(); ++k) first_[k] += first_[k - 1];
    entries_.resize(count);
    std::vector<std::size_t> next(first_.begin(), first_.end() - 1);
    for (std::size_t j = 0; j < lines.size(); ++j)
      for (const cv::Point& p : lines[j])
        entries_[next[cellOf(p)]++] = {p.x, p.y, static_cast<int>(j)};
  }

  // Calls visit(entry, d) for every point at an L1 distance d below reach from p (and
  // perhaps some farther).
  template <class Visit>
  void forEachNear(const cv::Point& p, const Visit& visit) const {
    if (entries_.empty()) return;
    const std::int64_t px = static_cast<std::int64_t>(p.x) - minX_;
    const std::int64_t py = static_cast<std::int64_t>(p.y) - minY_;
    const std::int64_t cx = floorDiv(px, cell_), cy = floorDiv(py, cell_);
    const std::int64_t rings = (reach_ + cell_ - 1) / cell_;
    const auto gap = [&](std::int64_t v, std::int64_t c) {
      return std::max<std::int64_t>({0, c * cell_ - v, v - (c * cell_ + cell_ - 1)});
    };
    for (std::int64_t y = std::max<std::int64_t>(cy - rings, 0);
         y <= std::min(cy + rings, rows_ - 1); ++y) {
      const std::int64_t dy = gap(py, y);
      if (dy >= reach_) continue;
      for (std::int64_t x = std::max<std::int64_t>(cx - rings, 0);
           x <= std::min(cx + rings, columns_ - 1); ++x) {
        if (dy + gap(px, x) >= reach_) continue;
        const std::size_t c = static_cast<std::size_t>(y * columns_ + x);
        for (std::size_t k = first_[c]; k < first_[c + 1]; ++k) {
          const Entry& q = entries_[k];
          const std::int64_t d = std::abs(px + minX_ - q.x) + std::abs(py + minY_ - q.y);
          if (d < reach_) visit(q, d);
        }
      }
    }
  }

 private:
  static std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
  }
  std::size_t cellOf(const cv::Point& p) const {
    const std::int64_t x = (static_cast<std::int64_t>(p.x) - minX_) / cell_;
    const std::int64_t y = (static_cast<std::int64_t>(p.y) - minY_) / cell_;
    return static_cast<std::size_t>(y * columns_ + x);
  }

  std::int64_t reach_ = 1, minX_ = 0, minY_ = 0, cell_ = 1, columns_ = 0, rows_ = 0;
  std::vector<std::size_t> first_;
  std::vector<Entry> entries_;
};

}  // namespace

Polyline resampleBaseline(const Polyline& line) {
  if (line.size() < 2) return {};
  const Box box = boxOf(line);
  if (static_cast<std::int64_t>(box.maxX) - box.minX > kMaxExtent ||
      static_cast<std::int64_t>(box.maxY) - box.minY > kMaxExtent)
    return {};
  Polyline raster;
  const std::size_t m = line.size();
  for (std::size_t k = 1; k < m; ++k) {
    const cv::Point a = line[k - 1], b = line[k];
    const std::int64_t dx = static_cast<std::int64_t>(b.x) - a.x;
    const std::int64_t dy = static_cast<std::int64_t>(b.y) - a.y;
    const std::int64_t adx = std::abs(dx), ady = std::abs(dy);
    const std::int64_t steps = std::max(adx, ady);
    const bool last = k == m - 1;
    if (steps == 0) {
      if (last) raster.push_back(b);
      continue;
    }
    raster.push_back(a);
    for (std::int64_t j = 1; j < steps; ++j) {
      if (adx >= ady)
        raster.emplace_back(static_cast<int>(a.x + j * (dx > 0 ? 1 : -1)),
                            static_cast<int>(a.y + roundHalfUp(j * dy, adx)));
      else
        raster.emplace_back(static_cast<int>(a.x + roundHalfUp(j * dx, ady)),
                            static_cast<int>(a.y + j * (dy > 0 ? 1 : -1)));
    }
    if (last) raster.push_back(b);
  }
  const std::size_t n = raster.size();
  if (n <= static_cast<std::size_t>(kMinResampled)) return raster;
  const std::size_t span = n - 1;
  const std::size_t count = std::max<std::size_t>(kMinResampled, span / kTickDistance + 1);  // Q
  const double step = static_cast<double>(span) / static_cast<double>(count - 1);
  Polyline thinned;
  thinned.reserve(count);
  for (std::size_t i = 0; i + 1 < count; ++i)
    thinned.push_back(raster[static_cast<std::size_t>(std::floor(static_cast<double>(i) * step))]);
  thinned.push_back(raster.back());
  return thinned;
}

std::vector<double> neighbourTolerances(const std::vector<Polyline>& lines) {
  const std::size_t n = lines.size();
  std::vector<Box> boxes(n);
  for (std::size_t j = 0; j < n; ++j) boxes[j] = boxOf(lines[j]);
  std::vector<double> gap(n, kMaxNeighbour);
  // A point's distance to a box is at most kMaxNeighbour only when the box is near the
  // line's own; farther lines are skipped at every point whatever the running minimum.
  struct Candidate {
    std::size_t line;
    std::vector<std::pair<double, int>> keys;  // (position along, point index), sorted
  };
  std::vector<Candidate> candidates;
  for (std::size_t a = 0; a < n; ++a) {
    const Polyline& A = lines[a];
    const Direction d = directionOf(A);
    const cv::Point origin = A.front();
    candidates.clear();
    for (std::size_t c = 0; c < n; ++c) {
      if (c == a || !boxesNear(boxes[a], boxes[c], static_cast<std::int64_t>(kMaxNeighbour)))
        continue;
      const Polyline& C = lines[c];
      // A line wholly before or wholly past A along A's direction is no neighbour.
      const double e[4] = {along(A.front(), C.front(), d), along(A.front(), C.back(), d),
                           along(A.back(), C.front(), d), along(A.back(), C.back(), d)};
      if ((e[0] < 0 && e[1] < 0 && e[2] < 0 && e[3] < 0) ||
          (e[0] > 0 && e[1] > 0 && e[2] > 0 && e[3] > 0))
        continue;
      Candidate candidate{c, {}};
      candidate.keys.reserve(C.size());
      for (std::size_t k = 0; k < C.size(); ++k)
        candidate.keys.emplace_back(
            static_cast<double>(static_cast<std::int64_t>(C[k].x) - origin.x) * d.c -
                static_cast<double>(static_cast<std::int64_t>(C[k].y) - origin.y) * d.s,
            static_cast<int>(k));
      std::sort(candidate.keys.begin(), candidate.keys.end());
      candidates.push_back(std::move(candidate));
    }
    double g = kMaxNeighbour;
    for (const cv::Point& p : A) {
      // along(p, q) is key(p) - key(q) up to rounding far below the margin.
      const double key = static_cast<double>(static_cast<std::int64_t>(p.x) - origin.x) * d.c -
                         static_cast<double>(static_cast<std::int64_t>(p.y) - origin.y) * d.s;
      for (const Candidate& candidate : candidates) {
        if (distanceToBox(p, boxes[candidate.line]) > g) continue;
        const Polyline& C = lines[candidate.line];
        auto it = std::lower_bound(candidate.keys.begin(), candidate.keys.end(),
                                   std::make_pair(key - kAlongWindow - 1e-6, -1));
        for (; it != candidate.keys.end() && it->first <= key + kAlongWindow + 1e-6; ++it) {
          const cv::Point& q = C[static_cast<std::size_t>(it->second)];
          if (std::abs(along(p, q, d)) <= kAlongWindow) g = std::min(g, std::abs(across(p, q, d)));
        }
      }
    }
    gap[a] = g;
  }
  double sum = 0;
  int counted = 0;
  for (double g : gap)
    if (g < kMaxNeighbour && g != 0) {
      sum += g;
      ++counted;
    }
  const double mean = counted == 0 ? kMaxNeighbour : sum / counted;
  std::vector<double> tolerances(n);
  for (std::size_t a = 0; a < n; ++a) {
    const bool neighbour = gap[a] < kMaxNeighbour && gap[a] != 0;
    tolerances[a] = kRelativeTolerance * (neighbour ? std::min(gap[a], mean) : mean);
  }
  return tolerances;
}

double pointScore(double d, double t) {
  if (d <= t) return 1;
  const double three = 3 * t;
  if (d < three) {
    const double twice = 2 * t;
    const double rest = three - d;
    return rest / twice;
  }
  return 0;
}

double baselineF1(double precision, double recall) {
  if (precision == 0 && recall == 0) return 0;
  return 2 * recall * precision / (recall + precision);
}

BaselinePageFigures scoreBaselines(const std::vector<Polyline>& groundTruth,
                                   const std::vector<Polyline>& result,
                                   const BaselineTolerance& tolerance) {
  const std::size_t n = groundTruth.size(), m = result.size();
  const std::size_t K =
      tolerance.fixed ? static_cast<std::size_t>(tolerance.max - tolerance.min + 1) : 1;
  BaselinePageFigures figures;
  figures.tolerances = static_cast<int>(K);
  figures.groundTruthRecall.assign(n, 0);
  figures.groundTruthTolerance.assign(n, std::numeric_limits<double>::quiet_NaN());
  figures.resultPrecision.assign(m, 0);
  figures.resultPair.assign(m, -1);

  std::vector<Polyline> truth(n), hypothesis(m);
  for (std::size_t j = 0; j < n; ++j) truth[j] = resampleBaseline(groundTruth[j]);
  bool emptyTruth = false;
  for (const Polyline& line : truth) emptyTruth = emptyTruth || line.empty();
  // t[j * K + k]: line j's k-th tolerance.
  std::vector<double> t(n * K);
  if (tolerance.fixed) {
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t k = 0; k < K; ++k) t[j * K + k] = tolerance.min + static_cast<double>(k);
  } else if (!emptyTruth) {
    const std::vector<double> own = neighbourTolerances(truth);
    for (std::size_t j = 0; j < n; ++j) t[j] = own[j];
  }
  if (tolerance.fixed || !emptyTruth)
    for (std::size_t j = 0; j < n; ++j) {
      double mean = 0;
      for (std::size_t k = 0; k < K; ++k) mean += t[j * K + k] / static_cast<double>(K);
      figures.groundTruthTolerance[j] = mean;
    }

  // A page with an empty side is decided before anything is measured.
  if (n == 0 || m == 0) {
    figures.precision = n == 0 && m > 0 ? 0 : 1;
    figures.recall = m == 0 && n > 0 ? 0 : 1;
    figures.F1 = n == 0 && m == 0 ? 1 : 0;
    return figures;
  }
  if (!tolerance.fixed && emptyTruth) {
    for (std::size_t j = 0; j < n; ++j)
      if (truth[j].empty())
        throw std::invalid_argument("line " + std::to_string(j + 1) + " spans more than " +
                                    std::to_string(kMaxExtent) +
                                    " pixels, and its neighbours' tolerance is not defined");
  }
  for (std::size_t i = 0; i < m; ++i) hypothesis[i] = resampleBaseline(result[i]);

  // Points as far as every line's 3t or farther score 0 wherever they are.
  double most = 1;
  for (std::size_t j = 0; j < n * K; ++j) most = std::max(most, 3 * t[j]);
  const std::int64_t reach = static_cast<std::int64_t>(std::ceil(most)) + 1;

  // Precision: C_k[i][j] for the pairs that score above 0, kept per result line.
  struct Entry {
    double value;
    int row, column;
  };
  std::vector<std::vector<Entry>> entries(K);
  {
    const PointGrid grid(truth, reach);
    std::vector<std::int64_t> nearest(n, std::numeric_limits<std::int64_t>::max());
    std::vector<int> touched, slot(n, -1);
    std::vector<int> columns;
    std::vector<double> sums;  // sums[s * K + k] for the line columns[s]
    for (std::size_t i = 0; i < m; ++i) {
      const Polyline& H = hypothesis[i];
      columns.clear();
      sums.clear();
      for (const cv::Point& p : H) {
        touched.clear();
        grid.forEachNear(p, [&](const PointGrid::Entry& q, std::int64_t d) {
          if (nearest[static_cast<std::size_t>(q.line)] == std::numeric_limits<std::int64_t>::max())
            touched.push_back(q.line);
          nearest[static_cast<std::size_t>(q.line)] =
              std::min(nearest[static_cast<std::size_t>(q.line)], d);
        });
        for (int j : touched) {
          const std::size_t uj = static_cast<std::size_t>(j);
          if (slot[uj] < 0) {
            slot[uj] = static_cast<int>(columns.size());
            columns.push_back(j);
            sums.resize(sums.size() + K, 0.0);
          }
          double* s = &sums[static_cast<std::size_t>(slot[uj]) * K];
          for (std::size_t k = 0; k < K; ++k)
            s[k] += pointScore(static_cast<double>(nearest[uj]), t[uj * K + k]);
          nearest[uj] = std::numeric_limits<std::int64_t>::max();
        }
      }
      for (std::size_t s = 0; s < columns.size(); ++s) {
        const std::size_t uj = static_cast<std::size_t>(columns[s]);
        for (std::size_t k = 0; k < K; ++k) {
          const double value = sums[s * K + k] / static_cast<double>(H.size());
          if (value > 0) entries[k].push_back({value, static_cast<int>(i), static_cast<int>(uj)});
        }
        slot[uj] = -1;
      }
    }
  }
  std::vector<double> precisionSum(m, 0);
  double precisionMeans = 0;
  for (std::size_t k = 0; k < K; ++k) {
    // The greedy scan takes the largest value left, the first in row-major order among equal
    // ones, and clears its row and column: the order below, each entry taken unless its row or
    // column went before.
    std::vector<Entry>& list = entries[k];
    std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
      if (a.value != b.value) return a.value > b.value;
      if (a.row != b.row) return a.row < b.row;
      return a.column < b.column;
    });
    std::vector<double> precision(m, 0);
    std::vector<char> rowTaken(m, 0), columnTaken(n, 0);
    for (const Entry& e : list) {
      if (rowTaken[static_cast<std::size_t>(e.row)] ||
          columnTaken[static_cast<std::size_t>(e.column)])
        continue;
      rowTaken[static_cast<std::size_t>(e.row)] = 1;
      columnTaken[static_cast<std::size_t>(e.column)] = 1;
      precision[static_cast<std::size_t>(e.row)] = e.value;
      if (k == 0) figures.resultPair[static_cast<std::size_t>(e.row)] = e.column;
    }
    double sum = 0;
    for (std::size_t i = 0; i < m; ++i) {
      sum += precision[i];
      precisionSum[i] += precision[i] / static_cast<double>(K);
    }
    precisionMeans += sum / static_cast<double>(m);
  }
  figures.resultPrecision = precisionSum;

  // Recall: each ground-truth point against the nearest point of any result line.
  const PointGrid grid(hypothesis, reach);
  std::vector<double> recallMeans(K, 0);
  std::vector<double> sums(K);
  for (std::size_t j = 0; j < n; ++j) {
    const Polyline& T = truth[j];
    std::fill(sums.begin(), sums.end(), 0.0);
    for (const cv::Point& p : T) {
      std::int64_t nearest = std::numeric_limits<std::int64_t>::max();
      grid.forEachNear(
          p, [&](const PointGrid::Entry&, std::int64_t d) { nearest = std::min(nearest, d); });
      if (nearest == std::numeric_limits<std::int64_t>::max()) continue;
      for (std::size_t k = 0; k < K; ++k)
        sums[k] += pointScore(static_cast<double>(nearest), t[j * K + k]);
    }
    double average = 0;
    for (std::size_t k = 0; k < K; ++k) {
      const double recall = sums[k] / static_cast<double>(T.size());
      recallMeans[k] += recall;
      average += recall / static_cast<double>(K);
    }
    figures.groundTruthRecall[j] = average;
  }
  double recall = 0;
  for (std::size_t k = 0; k < K; ++k) recall += recallMeans[k] / static_cast<double>(n);
  figures.precision = precisionMeans / static_cast<double>(K);
  figures.recall = recall / static_cast<double>(K);
  figures.F1 = baselineF1(figures.precision, figures.recall);
  return figures;
}

}  // namespace segscore
