#include "regionfiles/coco_rle.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace segscore {

std::vector<std::uint32_t> decodeCompressedCounts(std::string_view text) {
  std::vector<std::uint32_t> counts;
  std::size_t at = 0;
  while (at < text.size()) {
    std::int64_t value = 0;
    int shift = 0;
    bool more = true;
    while (more) {
      if (at == text.size()) throw std::invalid_argument("it ends inside a run");
      const unsigned char c = static_cast<unsigned char>(text[at]);
      if (c < '0' || c > 'o')
        throw std::invalid_argument("character " + std::to_string(at + 1) + " ('" +
                                    std::string(1, static_cast<char>(c)) +
                                    "') is not of COCO's compressed RLE (characters '0' to 'o')");
      // Seven characters hold 35 bits, more than any run of a 2^32-pixel image needs.
      if (shift > 30)
        throw std::invalid_argument("run " + std::to_string(counts.size() + 1) +
                                    " is longer than any image");
      const int bits = c - '0';
      value |= static_cast<std::int64_t>(bits & 0x1f) << shift;
      more = (bits & 0x20) != 0;
      shift += 5;
      ++at;
      if (!more && (bits & 0x10) != 0) value -= std::int64_t{1} << shift;  // its sign
    }
    if (counts.size() > 2) value += counts[counts.size() - 2];
    if (value < 0 || value > UINT32_MAX)
      throw std::invalid_argument(
          "run " + std::to_string(counts.size() + 1) + " has " +
          (value < 0 ? "a negative length (" : "a length beyond any image (") +
          std::to_string(value) + ")");
    counts.push_back(static_cast<std::uint32_t>(value));
  }
  return counts;
}

namespace {

// Rows top..bottom of one column, or of a rectangle's columns from start on.
struct RowSpan {
  int top, bottom, start;
};

// The runs of 1s of each column in turn: column x's are runs[first[k] .. first[k + 1]) for
// columns[k] = x, top to bottom, disjoint and not touching.
struct ColumnRuns {
  std::vector<int> columns, first;
  std::vector<RowSpan> runs;
};

ColumnRuns columnRuns(const std::vector<std::uint32_t>& counts, int h, int w) {
  const std::uint64_t pixels = static_cast<std::uint64_t>(h) * static_cast<std::uint64_t>(w);
  std::uint64_t sum = 0;
  for (std::uint32_t n : counts) sum += n;
  if (sum != pixels)
    throw std::invalid_argument("the counts sum to " + std::to_string(sum) +
                                ", not h x w = " + std::to_string(pixels));
  ColumnRuns out;
  std::uint64_t at = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const std::uint64_t end = at + counts[i];
    // Runs of 1s are the odd ones; one may go on into the next columns.
    for (std::uint64_t p = at; i % 2 == 1 && p < end;) {
      const int x = static_cast<int>(p / h), y = static_cast<int>(p % h);
      const int last = static_cast<int>(std::min<std::uint64_t>(h - 1, y + (end - p) - 1));
      if (!out.columns.empty() && out.columns.back() == x && out.runs.back().bottom + 1 == y) {
        out.runs.back().bottom = last;  // after a run of no 0s
      } else {
        if (out.columns.empty() || out.columns.back() != x) {
          out.columns.push_back(x);
          out.first.push_back(static_cast<int>(out.runs.size()));
        }
        out.runs.push_back({y, last, x});
      }
      p += static_cast<std::uint64_t>(last - y + 1);
    }
    at = end;
  }
  out.first.push_back(static_cast<int>(out.runs.size()));
  return out;
}

}  // namespace

Contour maskOutline(const std::vector<std::uint32_t>& counts, int h, int w) {
  const ColumnRuns columns = columnRuns(counts, h, w);
  Contour outline;
  outline.mask = true;
  const auto emit = [&outline](int x0, int x1, int y0, int y1) {
    Polygon rectangle{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    if (outline.empty())
      outline.parts.front() = std::move(rectangle);
    else
      outline.parts.push_back(std::move(rectangle));
  };
  // The rows whose run of 1s goes on through the column before, each span with the column its
  // run starts at, top to bottom. A span ends where a column leaves a row of it 0: every row
  // of the rectangle it leaves has its run from its start to the column before.
  std::vector<RowSpan> open, next;
  const auto advance = [&](int x, const RowSpan* runs, const RowSpan* runsEnd) {
    next.clear();
    const RowSpan* from = runs;
    for (const RowSpan& o : open) {
      int row = o.top;
      while (from != runsEnd && from->bottom < o.top) ++from;
      for (const RowSpan* s = from; s != runsEnd && s->top <= o.bottom; ++s) {
        const int a = std::max(s->top, o.top), b = std::min(s->bottom, o.bottom);
        if (a > row) emit(o.start, x - 1, row, a - 1);
        next.push_back({a, b, o.start});
        row = b + 1;
      }
      if (row <= o.bottom) emit(o.start, x - 1, row, o.bottom);
    }
    // The rows of this column's runs that no span holds start spans here.
    auto o = open.begin();
    for (const RowSpan* s = runs; s != runsEnd; ++s) {
      int row = s->top;
      while (o != open.end() && o->bottom < s->top) ++o;
      for (auto k = o; k != open.end() && k->top <= s->bottom; ++k) {
        if (k->top > row) next.push_back({row, k->top - 1, x});
        row = std::max(row, k->bottom + 1);
      }
      if (row <= s->bottom) next.push_back({row, s->bottom, x});
    }
    std::sort(next.begin(), next.end(),
              [](const RowSpan& a, const RowSpan& b) { return a.top < b.top; });
    open.swap(next);
  };
  for (std::size_t k = 0; k < columns.columns.size(); ++k) {
    const int x = columns.columns[k];
    if (k > 0 && columns.columns[k - 1] + 1 < x)
      advance(columns.columns[k - 1] + 1, nullptr, nullptr);
    const RowSpan* runs = columns.runs.data() + columns.first[k];
    advance(x, runs, columns.runs.data() + columns.first[k + 1]);
  }
  if (!columns.columns.empty()) advance(columns.columns.back() + 1, nullptr, nullptr);
  return outline;
}

}  // namespace segscore
