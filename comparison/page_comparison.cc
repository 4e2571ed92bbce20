#include "comparison/page_comparison.h"

#include <algorithm>
#include <climits>

namespace segscore {

namespace {

enum SweptList { kGtText, kGtNonText, kResultText, kResultNonText };

// The sweep's lists, in the order forEachPaintedBand takes them: the four the figures count
// first (as judgePageInk takes them), then the oversized ones.
constexpr int kSweptLists = 8;

bool isGtList(int list) { return list == kGtText || list == kGtNonText || list == 4 || list == 5; }

// A region's runs in one common stretch.
struct PieceRegion {
  int list;
  const BandRegion* region;
  RunSpan runs;
};

// Calls visit(top, bottom, regions) for every stretch of the band's rows [top, bottom) in
// which no region's runs change, with the regions of the lists named in wanted that have runs
// there. A region is looked at only in the stretches its rows cover: the work is the regions'
// stretches plus, per common stretch, the regions in it.
template <class Visit>
void forEachCommonStretch(const PaintedBand& band, std::initializer_list<int> wanted, Visit visit) {
  struct Walked {
    int list;
    const BandRegion* region;
    StretchWalk walk;
  };
  std::vector<std::pair<int, const BandRegion*>> order;
  for (int list : wanted)
    for (const BandRegion& region : band.lists[list])
      if (!region.painted.empty()) order.push_back({list, &region});
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    return a.second->painted.extent.y < b.second->painted.extent.y;
  });
  std::vector<Walked> active;
  std::vector<PieceRegion> regions;
  std::size_t next = 0;
  int y = order.empty() ? band.bottom : order.front().second->painted.extent.y;
  while (y < band.bottom) {
    active.erase(std::remove_if(active.begin(), active.end(),
                                [y](const Walked& w) {
                                  const cv::Rect& e = w.region->painted.extent;
                                  return e.y + e.height <= y;
                                }),
                 active.end());
    for (; next < order.size() && order[next].second->painted.extent.y <= y; ++next)
      active.push_back(
          {order[next].first, order[next].second, StretchWalk(order[next].second->painted)});
    const int nextStart = next < order.size() ? order[next].second->painted.extent.y : band.bottom;
    if (active.empty()) {
      y = nextStart;
      continue;
    }
    int end = std::min(nextStart, band.bottom);
    regions.clear();
    for (Walked& w : active) {
      const RunSpan runs = w.walk.at(y);
      end = std::min(end, w.walk.nextChange(y));
      if (!runs.empty()) regions.push_back({w.list, w.region, runs});
    }
    if (!regions.empty()) visit(y, end, regions);
    y = end;
  }
}

// The union of the runs of the regions of lists a and b (-1: none) in a common stretch.
void unionOf(const std::vector<PieceRegion>& regions, int a, int b, std::vector<cv::Vec2i>& out) {
  out.clear();
  for (const PieceRegion& r : regions)
    if (r.list == a || r.list == b) out.insert(out.end(), r.runs.begin, r.runs.end);
  mergeRuns(out);
}

struct PairOutcome {
  bool meet = false;         // a painted pixel in both
  std::int64_t ink = 0;      // ink pixels in both
  std::int64_t painted = 0;  // painted pixels in both
};

// Walks the rows both parts paint, stretch by stretch where neither changes.
PairOutcome compareParts(const PaintedStretches& a, const PaintedStretches& b, const BandInk& ink) {
  PairOutcome outcome;
  const cv::Rect common = a.extent & b.extent;
  if (common.empty()) return outcome;
  StretchWalk wa(a), wb(b);
  for (int y = common.y, bottom = common.y + common.height; y < bottom;) {
    const RunSpan ra = wa.at(y), rb = wb.at(y);
    const int end = std::min({bottom, wa.nextChange(y), wb.nextChange(y)});
    if (!ra.empty() && !rb.empty())
      forEachCommonRun(ra, rb, [&](int first, int last) {
        outcome.meet = true;
        outcome.ink += ink.count(first, last, y, end);
        outcome.painted += static_cast<std::int64_t>(last - first + 1) * (end - y);
      });
    y = end;
  }
  return outcome;
}

// A part of a band's region as the pair search takes it.
struct Candidate {
  bool gt;
  int list;
  const BandRegion* region;
};

// Calls visit(gtList, gtPart, resultList, resultPart) for every pair of a ground-truth and a
// result part of the band whose painted extents meet. Parts are taken by their first row; each
// looks, in every stretch of columns its extent covers, at the other side's parts filed there,
// begun above it and not yet ended. A part is filed under stretches of 64 columns, or of 1024
// when it is wider than 512, so that a pair is looked at in a few stretches however wide the
// parts: the work is the parts' stretches plus the pairs whose extents meet.
template <class Visit>
void forEachMeetingPair(const PaintedBand& band, int width, Visit visit) {
  std::vector<Candidate> parts;
  bool gtParts = false, resultParts = false;
  for (int list = 0; list < kSweptLists; ++list)
    for (const BandRegion& region : band.lists[list])
      if (!region.painted.empty()) {
        parts.push_back({isGtList(list), list, &region});
        (isGtList(list) ? gtParts : resultParts) = true;
      }
  if (!gtParts || !resultParts) return;
  std::stable_sort(parts.begin(), parts.end(), [](const Candidate& a, const Candidate& b) {
    return a.region->painted.extent.y < b.region->painted.extent.y;
  });
  constexpr int kStretch[2] = {64, 1024};
  // Per width of stretch, side and stretch of columns, the parts filed there.
  std::vector<std::vector<int>> filed[2][2];
  for (int level = 0; level < 2; ++level)
    for (auto& side : filed[level]) side.resize((width + kStretch[level] - 1) / kStretch[level]);
  // Per part, the last part (counted from 1) that looked at it.
  std::vector<std::size_t> lookedAt(parts.size(), 0);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const cv::Rect& box = parts[i].region->painted.extent;
    const int own = parts[i].gt ? 0 : 1;
    for (int level = 0; level < 2; ++level) {
      const int stretch = kStretch[level];
      for (int s = box.x / stretch; s <= (box.x + box.width - 1) / stretch; ++s) {
        std::vector<int>& others = filed[level][1 - own][s];
        for (std::size_t k = 0; k < others.size();) {
          const int j = others[k];
          const cv::Rect& other = parts[j].region->painted.extent;
          if (other.y + other.height <= box.y) {  // ended above: it meets no later part
            others[k] = others.back();
            others.pop_back();
            continue;
          }
          ++k;
          if (lookedAt[j] == i + 1) continue;
          lookedAt[j] = i + 1;
          if (other.x > box.x + box.width - 1 || box.x > other.x + other.width - 1) continue;
          const Candidate& g = parts[i].gt ? parts[i] : parts[j];
          const Candidate& r = parts[i].gt ? parts[j] : parts[i];
          visit(g.list, *g.region, r.list, *r.region);
        }
      }
    }
    const int level = box.width > kStretch[1] / 2 ? 1 : 0;
    for (int s = box.x / kStretch[level]; s <= (box.x + box.width - 1) / kStretch[level]; ++s)
      filed[level][own][s].push_back(static_cast<int>(i));
  }
}

// A region in several bands adds to the same entries from each: entries of one index are
// summed, and the rows put in index order.
void mergeSharedCounts(SharedCounts& rows) {
  for (std::vector<SharedCount>& row : rows) {
    const auto byIndex = [](const SharedCount& a, const SharedCount& b) {
      return a.index < b.index;
    };
    if (std::is_sorted(row.begin(), row.end(), byIndex) &&
        std::adjacent_find(row.begin(), row.end(), [](const SharedCount& a, const SharedCount& b) {
          return a.index == b.index;
        }) == row.end())
      continue;
    std::stable_sort(row.begin(), row.end(), byIndex);
    std::size_t kept = 0;
    for (std::size_t k = 0; k < row.size(); ++k) {
      if (kept > 0 && row[kept - 1].index == row[k].index)
        row[kept - 1].pixels += row[k].pixels;
      else
        row[kept++] = row[k];
    }
    row.resize(kept);
  }
}

void mergeMeetingRegions(MeetingRegions& rows) {
  for (std::vector<int>& row : rows) {
    std::sort(row.begin(), row.end());
    row.erase(std::unique(row.begin(), row.end()), row.end());
  }
}

std::size_t sideSize(const SweptSide& side) {
  return side.text.size() + side.nonText.size() + side.oversizedText.size() +
         side.oversizedNonText.size();
}

// The entries of rows [first, first + count) whose index lies in [from, from + size),
// renumbered from 0: one class's part of the matching's shared counts.
SharedCounts classPart(const SharedCounts& rows, std::size_t first, std::size_t count, int from,
                       std::size_t size) {
  SharedCounts part(count);
  for (std::size_t g = 0; g < count; ++g)
    for (const SharedCount& entry : rows[first + g])
      if (entry.index >= from && entry.index < from + static_cast<int>(size))
        part[g].push_back({entry.index - from, entry.pixels});
  return part;
}

}  // namespace

int matchingIndex(const SweptSide& side, int list, int i) {
  const std::size_t before[4] = {
      0, side.text.size(), side.text.size() + side.nonText.size(),
      side.text.size() + side.nonText.size() + side.oversizedText.size()};
  return static_cast<int>(before[list]) + i;
}

PageComparison comparePage(const SweptSide& gt, const SweptSide& result, const InkPage& page,
                           std::int64_t rowBudget, bool measurePaintedArea) {
  PageComparison c;
  c.gtTextInk.assign(gt.text.size(), 0);
  c.gtNonTextInk.assign(gt.nonText.size(), 0);
  c.resultTextInk.assign(result.text.size(), 0);
  c.resultNonTextInk.assign(result.nonText.size(), 0);
  c.textTallies.resize(gt.text.size());
  c.nonTextTallies.resize(gt.nonText.size());
  c.textOnText.resize(result.text.size());
  c.textOnNonText.resize(result.text.size());
  c.nonTextOnText.resize(result.nonText.size());
  c.nonTextOnNonText.resize(result.nonText.size());
  MatchingMeasures& m = c.matching;
  m.gtInk.assign(sideSize(gt), 0);
  m.resultInk.assign(sideSize(result), 0);
  m.shared.resize(sideSize(gt));
  m.gtCoveredInk.assign(sideSize(gt), 0);
  if (measurePaintedArea) {
    m.gtPaintedArea.assign(sideSize(gt), 0);
    m.resultPaintedArea.assign(sideSize(result), 0);
    m.sharedPainted.resize(sideSize(gt));
  }
  CountList* figureInk[] = {&c.gtTextInk, &c.gtNonTextInk, &c.resultTextInk, &c.resultNonTextInk};
  PixelTallyList* tallies[] = {&c.textTallies, &c.nonTextTallies};
  // meeting[result class][ground-truth class]
  MeetingRegions* meeting[2][2] = {{&c.textOnText, &c.textOnNonText},
                                   {&c.nonTextOnText, &c.nonTextOnNonText}};
  // Per swept list: its side and its list on that side (0 to 3).
  const auto matchIndexOf = [&](int swept, int i) {
    const int local = swept < 4 ? swept % 2 : swept % 2 + 2;
    return matchingIndex(isGtList(swept) ? gt : result, local, i);
  };
  // The unions of a common stretch, kept between stretches for their memory.
  std::vector<cv::Vec2i> labelText, labelNonText, onlyNonText, resultClass[2], resultAny,
      gtClass[2];

  forEachPaintedBand(
      {&gt.text, &gt.nonText, &result.text, &result.nonText, &gt.oversizedText,
       &gt.oversizedNonText, &result.oversizedText, &result.oversizedNonText},
      page,
      [&](const PaintedBand& band) {
        const BandInk& ink = band.ink;
        for (int list = 0; list < kSweptLists; ++list) {
          for (const BandRegion& region : band.lists[list]) {
            std::int64_t inside = 0, painted = 0;
            for (const RowStretch& s : region.painted.stretches) {
              const RunSpan runs{region.painted.runs.data() + s.firstRun,
                                 region.painted.runs.data() + s.endRun};
              inside += ink.count(runs, s.top, s.bottom);
              for (const cv::Vec2i* r = runs.begin; r != runs.end; ++r)
                painted += static_cast<std::int64_t>((*r)[1] - (*r)[0] + 1) * (s.bottom - s.top);
            }
            if (list < 4) (*figureInk[list])[region.index] += static_cast<int>(inside);
            const int at = matchIndexOf(list, region.index);
            (isGtList(list) ? m.gtInk : m.resultInk)[at] += static_cast<int>(inside);
            if (measurePaintedArea)
              (isGtList(list) ? m.gtPaintedArea : m.resultPaintedArea)[at] +=
                  static_cast<int>(painted);
          }
        }

        // What depends on the unions of regions, once a common stretch: the result's labels
        // (its counted text and non-text regions; text outranks non-text), each side's union
        // by class with the oversized regions, and the result's union of every region.
        forEachCommonStretch(
            band, {0, 1, 2, 3, 4, 5, 6, 7},
            [&](int top, int bottom, const std::vector<PieceRegion>& regions) {
              unionOf(regions, kResultText, -1, labelText);
              unionOf(regions, kResultNonText, -1, labelNonText);
              onlyNonText.clear();
              subtractRuns(spanOf(labelNonText), spanOf(labelText), onlyNonText);
              unionOf(regions, kResultText, 6, resultClass[0]);
              unionOf(regions, kResultNonText, 7, resultClass[1]);
              unionOf(regions, kGtText, 4, gtClass[0]);
              unionOf(regions, kGtNonText, 5, gtClass[1]);
              resultAny = resultClass[0];
              resultAny.insert(resultAny.end(), resultClass[1].begin(), resultClass[1].end());
              mergeRuns(resultAny);
              for (const PieceRegion& r : regions) {
                if (!isGtList(r.list)) continue;
                const int at = matchIndexOf(r.list, r.region->index);
                m.gtCoveredInk[at] +=
                    static_cast<int>(ink.countBoth(r.runs, spanOf(resultAny), top, bottom));
                if (r.list != kGtText && r.list != kGtNonText) continue;
                const int asText =
                    static_cast<int>(ink.countBoth(r.runs, spanOf(labelText), top, bottom));
                const int asNonText =
                    static_cast<int>(ink.countBoth(r.runs, spanOf(onlyNonText), top, bottom));
                PixelTally& tally = (*tallies[r.list])[r.region->index];
                tally.agreeing += r.list == kGtText ? asText : asNonText;
                tally.disagreeing += r.list == kGtText ? asNonText : asText;
              }
              for (int cls = 0; cls < 2; ++cls) {
                const std::int64_t inGt = ink.count(spanOf(gtClass[cls]), top, bottom);
                const std::int64_t inResult = ink.count(spanOf(resultClass[cls]), top, bottom);
                const std::int64_t inBoth =
                    ink.countBoth(spanOf(gtClass[cls]), spanOf(resultClass[cls]), top, bottom);
                m.inkInGroundTruth[cls] += inGt;
                m.inkInResult[cls] += inResult;
                m.inkInBoth[cls] += inBoth;
                m.inkInEither[cls] += inGt + inResult - inBoth;
              }
            });

        forEachMeetingPair(
            band, page.size.width,
            [&](int gtList, const BandRegion& gtPart, int resultList,
                const BandRegion& resultPart) {
              const PairOutcome o = compareParts(gtPart.painted, resultPart.painted, ink);
              if (!o.meet) return;
              // Only the regions the figures count meet for the block figures.
              if (gtList < 4 && resultList < 4)
                (*meeting[resultList - 2][gtList])[resultPart.index].push_back(gtPart.index);
              const int g = matchIndexOf(gtList, gtPart.index);
              const int r = matchIndexOf(resultList, resultPart.index);
              if (o.ink > 0) m.shared[g].push_back({r, static_cast<int>(o.ink)});
              if (measurePaintedArea)
                m.sharedPainted[g].push_back({r, static_cast<int>(o.painted)});
            });
      },
      rowBudget);

  mergeSharedCounts(m.shared);
  mergeSharedCounts(m.sharedPainted);
  for (auto& byResult : meeting)
    for (MeetingRegions* rows : byResult) mergeMeetingRegions(*rows);
  c.textShared = classPart(m.shared, 0, gt.text.size(), 0, result.text.size());
  c.nonTextShared = classPart(m.shared, gt.text.size(), gt.nonText.size(),
                              static_cast<int>(result.text.size()), result.nonText.size());
  return c;
}

PageComparison comparePage(const ContourList& gtText, const ContourList& gtNonText,
                           const ContourList& resultText, const ContourList& resultNonText,
                           const InkPage& page, std::int64_t rowBudget) {
  return comparePage(SweptSide{gtText, gtNonText, {}, {}},
                     SweptSide{resultText, resultNonText, {}, {}}, page, rowBudget);
}

cv::Mat judgePageInk(const ContourList& gtText, const ContourList& gtNonText,
                     const ContourList& resultText, const ContourList& resultNonText,
                     const InkPage& page, std::int64_t rowBudget) {
  cv::Mat codes = cv::Mat::zeros(page.size, CV_8UC1);
  std::vector<cv::Vec2i> unions[4];
  forEachPaintedBand(
      {&gtText, &gtNonText, &resultText, &resultNonText}, page,
      [&](const PaintedBand& band) {
        forEachCommonStretch(
            band, {0, 1, 2, 3}, [&](int top, int bottom, const std::vector<PieceRegion>& regions) {
              for (int list = 0; list < 4; ++list) unionOf(regions, list, -1, unions[list]);
              // Text outranks non-text: a position in both kinds of result region is labelled
              // text; the ground truth's bits are added to the label.
              const auto mark = [&](int list, auto code) {
                for (int y = top; y < bottom; ++y) {
                  const std::uint64_t* in = band.ink.bits.row(y);
                  uchar* row = codes.ptr<uchar>(y);
                  for (const cv::Vec2i& run : unions[list])
                    for (int x = run[0]; x <= run[1]; ++x)
                      if ((in[x >> 6] >> (x & 63)) & 1) row[x] = code(row[x]);
                }
              };
              mark(kResultNonText, [](uchar was) {
                return static_cast<uchar>((was & ~3) | kLabelledNonTextPixel);
              });
              mark(kResultText,
                   [](uchar was) { return static_cast<uchar>((was & ~3) | kLabelledTextPixel); });
              mark(kGtText, [](uchar was) { return static_cast<uchar>(was | kInGroundTruthText); });
              mark(kGtNonText,
                   [](uchar was) { return static_cast<uchar>(was | kInGroundTruthNonText); });
            });
      },
      rowBudget);
  return codes;
}

}  // namespace segscore
