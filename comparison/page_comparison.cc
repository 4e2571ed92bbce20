#include "comparison/page_comparison.h"

#include <algorithm>

namespace segscore {

namespace {

enum SweptList { kGtText, kGtNonText, kResultText, kResultNonText };

// Calls span(y, first, last) for every run of runs, top to bottom, left to right.
template <class Span>
void forEachRun(const RegionRuns& runs, Span span) {
  for (int row = 0; row < runs.box.height; ++row) {
    for (int k = runs.rowStart[row]; k < runs.rowStart[row + 1]; ++k) {
      span(runs.box.y + row, runs.runs[k][0], runs.runs[k][1]);
    }
  }
}

// The union of the result's text and of its non-text regions in the band's rows: a ground
// truth pixel is labelled text inside the first, non-text inside the second only.
struct BandLabels {
  RowBits text, nonText;
};

BandLabels labelBand(const PaintedBand& band, int width) {
  const int rows = band.bottom - band.top;
  BandLabels labels{makeRowBits(band.top, rows, width), makeRowBits(band.top, rows, width)};
  for (const auto& marked :
       {std::pair{kResultText, &labels.text}, std::pair{kResultNonText, &labels.nonText}}) {
    RowBits& bits = *marked.second;
    for (const BandRegion& region : band.lists[marked.first]) {
      forEachRun(region.runs,
                 [&bits](int y, int first, int last) { setSpan(bits, y, first, last); });
    }
  }
  return labels;
}

int inkInside(const RegionRuns& runs, const RowBits& ink) {
  int count = 0;
  forEachRun(runs, [&](int y, int first, int last) { count += countInk(ink, y, first, last); });
  return count;
}

// The region's ink labelled its own class (agreeing) and the other one (disagreeing).
PixelTally tallyInBand(const RegionRuns& runs, bool text, const RowBits& ink,
                       const BandLabels& labels) {
  PixelTally tally;
  forEachRun(runs, [&](int y, int first, int last) {
    const std::uint64_t* in = ink.row(y);
    const std::uint64_t* t = labels.text.row(y);
    const std::uint64_t* n = labels.nonText.row(y);
    const int asText = countSpan(first, last, [&](int i) { return in[i] & t[i]; });
    const int asNonText = countSpan(first, last, [&](int i) { return in[i] & ~t[i] & n[i]; });
    tally.agreeing += text ? asText : asNonText;
    tally.disagreeing += text ? asNonText : asText;
  });
  return tally;
}

struct PairOutcome {
  bool meet = false;  // a painted pixel in both
  int ink = 0;        // ink pixels in both (counted only when asked)
  int painted = 0;    // painted pixels in both (counted with the ink)
};

// Walks the rows both parts cover, merging their runs. Without wantInk it stops at the
// first shared pixel.
PairOutcome compareParts(const RegionRuns& a, const RegionRuns& b, const RowBits& ink,
                         bool wantInk) {
  PairOutcome outcome;
  const cv::Rect common = a.box & b.box;
  for (int y = common.y; y < common.y + common.height; ++y) {
    int i = a.rowStart[y - a.box.y], endA = a.rowStart[y - a.box.y + 1];
    int j = b.rowStart[y - b.box.y], endB = b.rowStart[y - b.box.y + 1];
    while (i < endA && j < endB) {
      const int first = std::max(a.runs[i][0], b.runs[j][0]);
      const int last = std::min(a.runs[i][1], b.runs[j][1]);
      if (first <= last) {
        outcome.meet = true;
        if (!wantInk) return outcome;
        outcome.ink += countInk(ink, y, first, last);
        outcome.painted += last - first + 1;
      }
      if (a.runs[i][1] < b.runs[j][1])
        ++i;
      else
        ++j;
    }
  }
  return outcome;
}

// Calls visit(gtPart, resultPart) for every pair of parts whose boxes in the band meet. The
// ground-truth parts are filed under each 64-column stretch their box covers, so a result
// part looks only at those filed under its own stretches.
template <class Visit>
void forEachMeetingPair(const std::vector<BandRegion>& gt, const std::vector<BandRegion>& result,
                        int width, Visit visit) {
  if (gt.empty() || result.empty()) return;
  constexpr int kStretch = 64;
  std::vector<std::vector<int>> stretches((width + kStretch - 1) / kStretch);
  for (std::size_t j = 0; j < gt.size(); ++j) {
    const cv::Rect& box = gt[j].runs.box;
    for (int s = box.x / kStretch; s <= (box.x + box.width - 1) / kStretch; ++s)
      stretches[s].push_back(static_cast<int>(j));
  }
  // Per ground-truth part, the last result part (counted from 1) that looked at it.
  std::vector<std::size_t> lookedAt(gt.size(), 0);
  for (std::size_t i = 0; i < result.size(); ++i) {
    const cv::Rect& box = result[i].runs.box;
    for (int s = box.x / kStretch; s <= (box.x + box.width - 1) / kStretch; ++s) {
      for (int j : stretches[s]) {
        if (lookedAt[j] == i + 1) continue;
        lookedAt[j] = i + 1;
        if ((gt[j].runs.box & box).empty()) continue;
        visit(gt[j], result[i]);
      }
    }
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

}  // namespace

int matchingIndex(const SweptSide& side, int list, int i) {
  const std::size_t before[4] = {
      0, side.text.size(), side.text.size() + side.nonText.size(),
      side.text.size() + side.nonText.size() + side.oversizedText.size()};
  return static_cast<int>(before[list]) + i;
}

namespace {

// The sweep's lists, in the order forEachPaintedBand takes them: the four the figures count
// first (as judgePageInk takes them), then the oversized ones.
constexpr int kSweptLists = 8;
constexpr int kGtLists[4] = {kGtText, kGtNonText, 4, 5};
constexpr int kResultLists[4] = {kResultText, kResultNonText, 6, 7};

std::size_t sideSize(const SweptSide& side) {
  return side.text.size() + side.nonText.size() + side.oversizedText.size() +
         side.oversizedNonText.size();
}

// Sets the bits of every painted run of the regions.
void paintInto(RowBits& bits, const std::vector<BandRegion>& regions) {
  for (const BandRegion& region : regions)
    forEachRun(region.runs, [&bits](int y, int first, int last) { setSpan(bits, y, first, last); });
}

// Adds to the matching counts of class cls the band's ink inside the result's union of the
// class (result), and inside the ground truth's union of the class (the regions of lists a
// and b) alone and with the result's. The ground truth's union is built one row at a time, in
// a buffer of one row: no band of bits beside those the tallies hold.
void countUnions(const RowBits& ink, const std::vector<BandRegion>& a,
                 const std::vector<BandRegion>& b, const RowBits& result, MatchingMeasures& m,
                 int cls) {
  std::int64_t inResult = 0;
  for (std::size_t i = 0; i < ink.bits.size(); ++i)
    inResult += countBits(ink.bits[i] & result.bits[i]);
  std::vector<const RegionRuns*> regions;
  for (const auto* list : {&a, &b})
    for (const BandRegion& region : *list)
      if (!region.runs.box.empty()) regions.push_back(&region.runs);
  std::stable_sort(regions.begin(), regions.end(),
                   [](const RegionRuns* x, const RegionRuns* y) { return x->box.y < y->box.y; });
  RowBits row = makeRowBits(0, 1, ink.words * 64);
  std::vector<const RegionRuns*> active;
  std::size_t next = 0;
  std::int64_t inGt = 0, inBoth = 0;
  for (int y = ink.top; y < ink.top + ink.rows; ++y) {
    active.erase(std::remove_if(active.begin(), active.end(),
                                [y](const RegionRuns* r) { return r->box.y + r->box.height <= y; }),
                 active.end());
    for (; next < regions.size() && regions[next]->box.y <= y; ++next)
      active.push_back(regions[next]);
    if (active.empty()) continue;
    int lo = ink.words, hi = -1;
    for (const RegionRuns* r : active) {
      for (int k = r->rowStart[y - r->box.y]; k < r->rowStart[y - r->box.y + 1]; ++k) {
        setSpan(row, 0, r->runs[k][0], r->runs[k][1]);
        lo = std::min(lo, r->runs[k][0] >> 6);
        hi = std::max(hi, r->runs[k][1] >> 6);
      }
    }
    const std::uint64_t* in = ink.row(y);
    const std::uint64_t* res = result.row(y);
    for (int i = lo; i <= hi; ++i) {
      const std::uint64_t g = row.bits[i] & in[i];
      inGt += countBits(g);
      inBoth += countBits(g & res[i]);
      row.bits[i] = 0;
    }
  }
  m.inkInGroundTruth[cls] += inGt;
  m.inkInResult[cls] += inResult;
  m.inkInBoth[cls] += inBoth;
  m.inkInEither[cls] += inGt + inResult - inBoth;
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
    const bool gtList = swept == kGtText || swept == kGtNonText || swept == 4 || swept == 5;
    const int local = swept < 4 ? swept % 2 : swept % 2 + 2;
    return matchingIndex(gtList ? gt : result, local, i);
  };

  forEachPaintedBand(
      {&gt.text, &gt.nonText, &result.text, &result.nonText, &gt.oversizedText,
       &gt.oversizedNonText, &result.oversizedText, &result.oversizedNonText},
      page,
      [&](const PaintedBand& band) {
        for (int list = 0; list < kSweptLists; ++list) {
          const bool gtList = list == kGtText || list == kGtNonText || list == 4 || list == 5;
          for (const BandRegion& region : band.lists[list]) {
            const int ink = inkInside(region.runs, band.ink);
            if (list < 4) (*figureInk[list])[region.index] += ink;
            (gtList ? m.gtInk : m.resultInk)[matchIndexOf(list, region.index)] += ink;
            if (measurePaintedArea) {
              int painted = 0;
              forEachRun(region.runs,
                         [&painted](int, int first, int last) { painted += last - first + 1; });
              (gtList ? m.gtPaintedArea : m.resultPaintedArea)[matchIndexOf(list, region.index)] +=
                  painted;
            }
          }
        }
        BandLabels labels = labelBand(band, page.size.width);
        // Without oversized result regions a region's ink inside any result region is what its
        // tally labels, either way.
        const bool oversizedResults = !band.lists[6].empty() || !band.lists[7].empty();
        for (int gtClass = 0; gtClass < 2; ++gtClass) {
          for (const BandRegion& region : band.lists[gtClass]) {
            const PixelTally t = tallyInBand(region.runs, gtClass == 0, band.ink, labels);
            PixelTally& total = (*tallies[gtClass])[region.index];
            total.agreeing += t.agreeing;
            total.disagreeing += t.disagreeing;
            if (!oversizedResults)
              m.gtCoveredInk[matchIndexOf(gtClass, region.index)] += t.agreeing + t.disagreeing;
          }
        }

        // Each side's union of regions by class, the oversized ones included: the tallies are
        // done with the result's labels, which become its unions in place.
        RowBits* resultUnion[2] = {&labels.text, &labels.nonText};
        paintInto(*resultUnion[0], band.lists[6]);
        paintInto(*resultUnion[1], band.lists[7]);
        for (int cls = 0; cls < 2; ++cls)
          countUnions(band.ink, band.lists[kGtLists[cls]], band.lists[kGtLists[cls + 2]],
                      *resultUnion[cls], m, cls);
        for (const int list : kGtLists) {
          if (!oversizedResults && (list == kGtText || list == kGtNonText)) continue;
          for (const BandRegion& region : band.lists[list]) {
            int covered = 0;
            forEachRun(region.runs, [&](int y, int first, int last) {
              const std::uint64_t* in = band.ink.row(y);
              const std::uint64_t* t = resultUnion[0]->row(y);
              const std::uint64_t* n = resultUnion[1]->row(y);
              covered += countSpan(first, last, [&](int i) { return in[i] & (t[i] | n[i]); });
            });
            m.gtCoveredInk[matchIndexOf(list, region.index)] += covered;
          }
        }

        for (int g = 0; g < 4; ++g) {
          for (int r = 0; r < 4; ++r) {
            const int gtList = kGtLists[g], resultList = kResultLists[r];
            // Only the regions the figures count meet for the block figures.
            const bool counted = g < 2 && r < 2;
            forEachMeetingPair(band.lists[gtList], band.lists[resultList], page.size.width,
                               [&](const BandRegion& gtPart, const BandRegion& resultPart) {
                                 const PairOutcome o =
                                     compareParts(gtPart.runs, resultPart.runs, band.ink, true);
                                 if (counted && o.meet)
                                   (*meeting[r][g])[resultPart.index].push_back(gtPart.index);
                                 if (o.ink > 0)
                                   m.shared[matchIndexOf(gtList, gtPart.index)].push_back(
                                       {matchIndexOf(resultList, resultPart.index), o.ink});
                                 if (measurePaintedArea && o.painted > 0)
                                   m.sharedPainted[matchIndexOf(gtList, gtPart.index)].push_back(
                                       {matchIndexOf(resultList, resultPart.index), o.painted});
                               });
          }
        }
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
  forEachPaintedBand(
      {&gtText, &gtNonText, &resultText, &resultNonText}, page,
      [&](const PaintedBand& band) {
        const BandLabels labels = labelBand(band, page.size.width);
        const auto bit = [](const RowBits& bits, int y, int x) {
          return (bits.row(y)[x >> 6] >> (x & 63)) & 1;
        };
        const auto mark = [&](int list, auto code) {
          for (const BandRegion& region : band.lists[list]) {
            forEachRun(region.runs, [&](int y, int first, int last) {
              uchar* row = codes.ptr<uchar>(y);
              for (int x = first; x <= last; ++x)
                if (bit(band.ink, y, x)) row[x] = code(row[x], y, x);
            });
          }
        };
        // Text outranks non-text: a position in both kinds of result region is labelled text.
        const auto label = [&](uchar was, int y, int x) -> uchar {
          const uchar l = bit(labels.text, y, x)      ? kLabelledTextPixel
                          : bit(labels.nonText, y, x) ? kLabelledNonTextPixel
                                                      : kUnlabelledPixel;
          return static_cast<uchar>((was & ~3) | l);
        };
        mark(kResultText, label);
        mark(kResultNonText, label);
        mark(kGtText,
             [](uchar was, int, int) { return static_cast<uchar>(was | kInGroundTruthText); });
        mark(kGtNonText,
             [](uchar was, int, int) { return static_cast<uchar>(was | kInGroundTruthNonText); });
      },
      rowBudget);
  return codes;
}

}  // namespace segscore
