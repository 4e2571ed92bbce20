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

PageComparison comparePage(const ContourList& gtText, const ContourList& gtNonText,
                           const ContourList& resultText, const ContourList& resultNonText,
                           const InkPage& page, std::int64_t rowBudget) {
  PageComparison c;
  c.gtTextInk.assign(gtText.size(), 0);
  c.gtNonTextInk.assign(gtNonText.size(), 0);
  c.resultTextInk.assign(resultText.size(), 0);
  c.resultNonTextInk.assign(resultNonText.size(), 0);
  c.textShared.resize(gtText.size());
  c.nonTextShared.resize(gtNonText.size());
  c.textTallies.resize(gtText.size());
  c.nonTextTallies.resize(gtNonText.size());
  c.textOnText.resize(resultText.size());
  c.textOnNonText.resize(resultText.size());
  c.nonTextOnText.resize(resultNonText.size());
  c.nonTextOnNonText.resize(resultNonText.size());
  CountList* ink[] = {&c.gtTextInk, &c.gtNonTextInk, &c.resultTextInk, &c.resultNonTextInk};
  PixelTallyList* tallies[] = {&c.textTallies, &c.nonTextTallies};
  SharedCounts* shared[] = {&c.textShared, &c.nonTextShared};
  // meeting[result class][ground-truth class]
  MeetingRegions* meeting[2][2] = {{&c.textOnText, &c.textOnNonText},
                                   {&c.nonTextOnText, &c.nonTextOnNonText}};

  forEachPaintedBand(
      {&gtText, &gtNonText, &resultText, &resultNonText}, page,
      [&](const PaintedBand& band) {
        for (int list = 0; list < 4; ++list) {
          for (const BandRegion& region : band.lists[list])
            (*ink[list])[region.index] += inkInside(region.runs, band.ink);
        }
        const BandLabels labels = labelBand(band, page.size.width);
        for (int gtClass = 0; gtClass < 2; ++gtClass) {
          for (const BandRegion& region : band.lists[gtClass]) {
            const PixelTally t = tallyInBand(region.runs, gtClass == 0, band.ink, labels);
            PixelTally& total = (*tallies[gtClass])[region.index];
            total.agreeing += t.agreeing;
            total.disagreeing += t.disagreeing;
          }
        }
        for (int gtClass = 0; gtClass < 2; ++gtClass) {
          for (int resultClass = 0; resultClass < 2; ++resultClass) {
            const bool sameClass = gtClass == resultClass;
            forEachMeetingPair(
                band.lists[gtClass], band.lists[2 + resultClass], page.size.width,
                [&](const BandRegion& gt, const BandRegion& result) {
                  const PairOutcome o = compareParts(gt.runs, result.runs, band.ink, sameClass);
                  if (o.meet) (*meeting[resultClass][gtClass])[result.index].push_back(gt.index);
                  if (o.ink > 0) (*shared[gtClass])[gt.index].push_back({result.index, o.ink});
                });
          }
        }
      },
      rowBudget);

  for (SharedCounts* rows : shared) mergeSharedCounts(*rows);
  for (auto& byResult : meeting)
    for (MeetingRegions* rows : byResult) mergeMeetingRegions(*rows);
  return c;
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
