#include "evaluation/coco_masks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace segscore {

namespace {

// COCO's rounding of a coordinate onto the finer grid: scaled, plus a half, truncated.
int onGrid(double v) { return static_cast<int>(5.0 * v + 0.5); }

// Walks the runs of two masks of equal size together, calling visit(length, inA, inB) for each
// stretch where neither changes.
template <typename Visit>
void walkRuns(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
              Visit visit) {
  if (a.empty() || b.empty()) return;
  std::uint32_t ca = a[0], cb = b[0];
  std::size_t ia = 1, ib = 1;
  bool va = false, vb = false;
  for (bool more = true; more;) {
    const std::uint32_t c = std::min(ca, cb);
    visit(c, va, vb);
    ca -= c;
    if (ca == 0 && ia < a.size()) {
      ca = a[ia++];
      va = !va;
    }
    cb -= c;
    if (cb == 0 && ib < b.size()) {
      cb = b[ib++];
      vb = !vb;
    }
    more = ca + cb > 0;
  }
}

}  // namespace

CocoMask cocoPolygonMask(const std::vector<double>& xy, std::uint32_t h, std::uint32_t w) {
  const std::size_t k = xy.size() / 2;
  std::vector<int> x(k + 1), y(k + 1);
  for (std::size_t j = 0; j < k; ++j) {
    x[j] = onGrid(xy[2 * j]);
    y[j] = onGrid(xy[2 * j + 1]);
  }
  x[k] = x[0];
  y[k] = y[0];
  // The points of every edge on the finer grid, one per step along its longer axis, each
  // edge walked from its lower end on that axis and its points kept in the edge's direction.
  std::vector<int> u, v;
  for (std::size_t j = 0; j < k; ++j) {
    int xs = x[j], xe = x[j + 1], ys = y[j], ye = y[j + 1];
    const int dx = std::abs(xe - xs), dy = std::abs(ys - ye);
    const bool flip = (dx >= dy && xs > xe) || (dx < dy && ys > ye);
    if (flip) {
      std::swap(xs, xe);
      std::swap(ys, ye);
    }
    if (dx >= dy) {
      const double s = dx == 0 ? 0 : static_cast<double>(ye - ys) / dx;
      for (int d = 0; d <= dx; ++d) {
        const int t = flip ? dx - d : d;
        u.push_back(t + xs);
        v.push_back(static_cast<int>(ys + s * t + .5));
      }
    } else {
      const double s = static_cast<double>(xe - xs) / dy;
      for (int d = 0; d <= dy; ++d) {
        const int t = flip ? dy - d : d;
        v.push_back(t + ys);
        u.push_back(static_cast<int>(xs + s * t + .5));
      }
    }
  }
  // Where the boundary crosses a pixel column's centre, the first pixel of that column below
  // it: each such place starts or ends a run.
  std::vector<std::uint32_t> starts;
  for (std::size_t j = 1; j < u.size(); ++j) {
    if (u[j] == u[j - 1]) continue;
    double xd = u[j] < u[j - 1] ? u[j] : u[j] - 1;
    xd = (xd + .5) / 5 - .5;
    if (std::floor(xd) != xd || xd < 0 || xd > static_cast<double>(w) - 1) continue;
    double yd = v[j] < v[j - 1] ? v[j] : v[j - 1];
    yd = (yd + .5) / 5 - .5;
    if (yd < 0)
      yd = 0;
    else if (yd > h)
      yd = h;
    yd = std::ceil(yd);
    starts.push_back(static_cast<std::uint32_t>(static_cast<int>(xd) * static_cast<int>(h) +
                                                static_cast<int>(yd)));
  }
  starts.push_back(h * w);
  std::sort(starts.begin(), starts.end());
  // The differences are the runs; a run of length 0 joins its neighbours.
  std::vector<std::uint32_t> runs;
  std::uint32_t previous = 0;
  for (std::uint32_t& s : starts) {
    const std::uint32_t t = s;
    s -= previous;
    previous = t;
  }
  runs.push_back(starts[0]);
  for (std::size_t j = 1; j < starts.size();) {
    if (starts[j] > 0) {
      runs.push_back(starts[j++]);
    } else if (++j < starts.size()) {
      runs.back() += starts[j++];
    }
  }
  return {h, w, std::move(runs)};
}

CocoMask cocoBoxMask(const CocoBox& box, std::uint32_t h, std::uint32_t w) {
  const double xs = box[0], xe = xs + box[2], ys = box[1], ye = ys + box[3];
  return cocoPolygonMask({xs, ys, xs, ye, xe, ye, xe, ys}, h, w);
}

CocoMask cocoUnion(const std::vector<CocoMask>& masks) {
  if (masks.empty()) return {};
  CocoMask merged = masks[0];
  for (std::size_t i = 1; i < masks.size(); ++i) {
    if (masks[i].h != merged.h || masks[i].w != merged.w) return {};
    std::vector<std::uint32_t> runs;
    std::uint32_t run = 0;
    bool value = false;
    walkRuns(merged.counts, masks[i].counts, [&](std::uint32_t c, bool a, bool b) {
      if ((a || b) != value) {
        runs.push_back(run);
        run = 0;
        value = !value;
      }
      run += c;
    });
    runs.push_back(run);
    merged.counts = std::move(runs);
  }
  return merged;
}

std::uint32_t cocoArea(const CocoMask& mask) {
  std::uint32_t area = 0;
  for (std::size_t j = 1; j < mask.counts.size(); j += 2) area += mask.counts[j];
  return area;
}

CocoBox cocoMaskBox(const CocoMask& mask) {
  const std::uint32_t h = mask.h, w = mask.w;
  const std::size_t m = mask.counts.size() / 2 * 2;
  if (m == 0) return {0, 0, 0, 0};
  std::uint32_t xs = w, ys = h, xe = 0, ye = 0, xp = 0, cc = 0;
  for (std::size_t j = 0; j < m; ++j) {
    cc += mask.counts[j];
    const std::uint32_t t = cc - static_cast<std::uint32_t>(j % 2);
    const std::uint32_t y = t % h, x = (t - y) / h;
    if (j % 2 == 0) {
      xp = x;
    } else if (xp < x) {  // a run of 1s over more than one column spans every row
      ys = 0;
      ye = h - 1;
    }
    xs = std::min(xs, x);
    xe = std::max(xe, x);
    ys = std::min(ys, y);
    ye = std::max(ye, y);
  }
  return {static_cast<double>(xs), static_cast<double>(ys), static_cast<double>(xe - xs + 1),
          static_cast<double>(ye - ys + 1)};
}

double cocoBoxIoU(const CocoBox& d, const CocoBox& g, bool crowd) {
  const double w = std::fmin(d[2] + d[0], g[2] + g[0]) - std::fmax(d[0], g[0]);
  if (w <= 0) return 0;
  const double h = std::fmin(d[3] + d[1], g[3] + g[1]) - std::fmax(d[1], g[1]);
  if (h <= 0) return 0;
  const double shared = w * h, detectionArea = d[2] * d[3];
  return shared / (crowd ? detectionArea : detectionArea + g[2] * g[3] - shared);
}

double cocoMaskIoU(const CocoMask& d, const CocoMask& g, bool crowd) {
  if (!(cocoBoxIoU(cocoMaskBox(d), cocoMaskBox(g), crowd) > 0)) return 0;
  if (d.h != g.h || d.w != g.w) return -1;
  std::uint32_t shared = 0, united = 0;
  walkRuns(d.counts, g.counts, [&](std::uint32_t c, bool a, bool b) {
    if (a || b) united += c;
    if (a && b) shared += c;
  });
  if (shared == 0)
    united = 1;
  else if (crowd)
    united = cocoArea(d);
  return static_cast<double>(shared) / static_cast<double>(united);
}

}  // namespace segscore
