#include "comparison/page_comparison.h"

#include <algorithm>
#include <climits>

namespace segscore {

namespace {

// The sweep's lists, in the order forEachPaintedBand takes them: the four the figures count
// first (as judgePageInk takes them), then the oversized ones, which only region matching sees.
enum SweptList {
  kGtText,
  kGtNonText,
  kResultText,
  kResultNonText,
  kGtOversizedText,
  kGtOversizedNonText,
  kResultOversizedText,
  kResultOversizedNonText,
  kSweptLists
};

// A region's class, as the per-class measures index it.
constexpr int kTextClass = 0, kNonTextClass = 1;

// What a swept list holds: which side's regions, of which class, and whether the figures leave
// them out as oversized.
struct ListRole {
  bool groundTruth;
  int regionClass;
  bool oversized;
};
constexpr ListRole kListRoles[kSweptLists] = {
    {true, kTextClass, false},     {true, kNonTextClass, false}, {false, kTextClass, false},
    {false, kNonTextClass, false}, {true, kTextClass, true},     {true, kNonTextClass, true},
    {false, kTextClass, true},     {false, kNonTextClass, true}};

bool isGroundTruth(int list) { return kListRoles[list].groundTruth; }
int classOf(int list) { return kListRoles[list].regionClass; }
bool isOversized(int list) { return kListRoles[list].oversized; }
// The list's place among its side's four in SweptSide's order, as matchingIndex takes it.
int sideListOf(int list) { return classOf(list) + (isOversized(list) ? 2 : 0); }

// A region's runs in one common stretch.
struct PieceRegion {
  int list;
  const BandRegion* region;
  RunSpan runs;
};

// Calls visit(top, bottom, regions) for every stretch of the band's rows [top, bottom) in
// which no region's runs change, with the regions of every list that have runs there. A region is
// looked at only in the stretches its rows cover: the work is the regions' stretches plus, per
// common stretch, the regions in it.
template <class Visit>
void forEachCommonStretch(const PaintedBand& band, Visit visit) {
  struct Walked {
    int list;
    const BandRegion* region;
    StretchWalk walk;
  };
  std::vector<std::pair<int, const BandRegion*>> order;
  for (int list = 0; list < static_cast<int>(band.lists.size()); ++list)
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

// No list, for unionOf.
constexpr int kNoList = -1;

// The union of the runs of the regions of lists a and b (kNoList: none) in a common stretch.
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
        parts.push_back({isGroundTruth(list), list, &region});
        (isGroundTruth(list) ? gtParts : resultParts) = true;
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

namespace {

// The measures of comparePage as the sweep gathers them, band by band: each region's ink,
// what the unions of regions give in each common stretch, and what each pair of a ground-truth
// and a result region whose extents meet shares.
class PageSweep {
 public:
  PageSweep(const SweptSide& gt, const SweptSide& result, bool measurePaintedArea)
      : gt_(gt), result_(result), measurePaintedArea_(measurePaintedArea) {
    c_.gtTextInk.assign(gt.text.size(), 0);
    c_.gtNonTextInk.assign(gt.nonText.size(), 0);
    c_.resultTextInk.assign(result.text.size(), 0);
    c_.resultNonTextInk.assign(result.nonText.size(), 0);
    c_.textTallies.resize(gt.text.size());
    c_.nonTextTallies.resize(gt.nonText.size());
    c_.textOnText.resize(result.text.size());
    c_.textOnNonText.resize(result.text.size());
    c_.nonTextOnText.resize(result.nonText.size());
    c_.nonTextOnNonText.resize(result.nonText.size());
    MatchingMeasures& m = c_.matching;
    m.gtInk.assign(sideSize(gt), 0);
    m.resultInk.assign(sideSize(result), 0);
    m.shared.resize(sideSize(gt));
    m.gtCoveredInk.assign(sideSize(gt), 0);
    if (measurePaintedArea) {
      m.gtPaintedArea.assign(sideSize(gt), 0);
      m.resultPaintedArea.assign(sideSize(result), 0);
      m.sharedPainted.resize(sideSize(gt));
    }
  }

  // Adds each region's ink (and painted area) in the band.
  void countRegionInk(const PaintedBand& band) {
    MatchingMeasures& m = c_.matching;
    for (int list = 0; list < kSweptLists; ++list) {
      for (const BandRegion& region : band.lists[list]) {
        std::int64_t inside = 0, painted = 0;
        for (const RowStretch& s : region.painted.stretches) {
          const RunSpan runs{region.painted.runs.data() + s.firstRun,
                             region.painted.runs.data() + s.endRun};
          inside += band.ink.count(runs, s.top, s.bottom);
          for (const cv::Vec2i* r = runs.begin; r != runs.end; ++r)
            painted += static_cast<std::int64_t>((*r)[1] - (*r)[0] + 1) * (s.bottom - s.top);
        }
        if (!isOversized(list)) figureInk(list)[region.index] += static_cast<int>(inside);
        const int at = matchIndexOf(list, region.index);
        (isGroundTruth(list) ? m.gtInk : m.resultInk)[at] += static_cast<int>(inside);
        if (measurePaintedArea_)
          (isGroundTruth(list) ? m.gtPaintedArea : m.resultPaintedArea)[at] +=
              static_cast<int>(painted);
      }
    }
  }

  // What depends on the unions of regions, once a common stretch [top, bottom) of regions:
  // the result's labels (its counted text and non-text regions; text outranks non-text), each
  // side's union by class with the oversized regions, and the result's union of every region.
  void measureStretch(const BandInk& ink, int top, int bottom,
                      const std::vector<PieceRegion>& regions) {
    MatchingMeasures& m = c_.matching;
    unionOf(regions, kResultText, kNoList, labelText_);
    unionOf(regions, kResultNonText, kNoList, labelNonText_);
    onlyNonText_.clear();
    subtractRuns(spanOf(labelNonText_), spanOf(labelText_), onlyNonText_);
    unionOf(regions, kResultText, kResultOversizedText, resultClass_[kTextClass]);
    unionOf(regions, kResultNonText, kResultOversizedNonText, resultClass_[kNonTextClass]);
    unionOf(regions, kGtText, kGtOversizedText, gtClass_[kTextClass]);
    unionOf(regions, kGtNonText, kGtOversizedNonText, gtClass_[kNonTextClass]);
    resultAny_ = resultClass_[kTextClass];
    resultAny_.insert(resultAny_.end(), resultClass_[kNonTextClass].begin(),
                      resultClass_[kNonTextClass].end());
    mergeRuns(resultAny_);
    for (const PieceRegion& r : regions) {
      if (!isGroundTruth(r.list)) continue;
      const int at = matchIndexOf(r.list, r.region->index);
      m.gtCoveredInk[at] +=
          static_cast<int>(ink.countBoth(r.runs, spanOf(resultAny_), top, bottom));
      if (isOversized(r.list)) continue;
      const int asText = static_cast<int>(ink.countBoth(r.runs, spanOf(labelText_), top, bottom));
      const int asNonText =
          static_cast<int>(ink.countBoth(r.runs, spanOf(onlyNonText_), top, bottom));
      const bool text = classOf(r.list) == kTextClass;
      PixelTally& tally = tallies(r.list)[r.region->index];
      tally.agreeing += text ? asText : asNonText;
      tally.disagreeing += text ? asNonText : asText;
    }
    for (int cls : {kTextClass, kNonTextClass}) {
      const std::int64_t inGt = ink.count(spanOf(gtClass_[cls]), top, bottom);
      const std::int64_t inResult = ink.count(spanOf(resultClass_[cls]), top, bottom);
      const std::int64_t inBoth =
          ink.countBoth(spanOf(gtClass_[cls]), spanOf(resultClass_[cls]), top, bottom);
      m.inkInGroundTruth[cls] += inGt;
      m.inkInResult[cls] += inResult;
      m.inkInBoth[cls] += inBoth;
      m.inkInEither[cls] += inGt + inResult - inBoth;
    }
  }

  // What a ground-truth part of list gtList and a result part of resultList whose extents meet
  // share in the band: whether their outlines meet, their shared ink and painted pixels.
  void measurePair(const BandInk& ink, int gtList, const BandRegion& gtPart, int resultList,
                   const BandRegion& resultPart) {
    const PairOutcome o = compareParts(gtPart.painted, resultPart.painted, ink);
    if (!o.meet) return;
    // Only the regions the figures count meet for the block figures.
    if (!isOversized(gtList) && !isOversized(resultList))
      meeting(resultList, gtList)[resultPart.index].push_back(gtPart.index);
    MatchingMeasures& m = c_.matching;
    const int g = matchIndexOf(gtList, gtPart.index);
    const int r = matchIndexOf(resultList, resultPart.index);
    if (o.ink > 0) m.shared[g].push_back({r, static_cast<int>(o.ink)});
    if (measurePaintedArea_) m.sharedPainted[g].push_back({r, static_cast<int>(o.painted)});
  }

  // The comparison, once every band is swept: each row's entries of a region in several bands
  // summed, and the figures' shared counts taken from the matching's.
  PageComparison finish() {
    MatchingMeasures& m = c_.matching;
    mergeSharedCounts(m.shared);
    mergeSharedCounts(m.sharedPainted);
    for (MeetingRegions* rows :
         {&c_.textOnText, &c_.textOnNonText, &c_.nonTextOnText, &c_.nonTextOnNonText})
      mergeMeetingRegions(*rows);
    c_.textShared = classPart(m.shared, 0, gt_.text.size(), 0, result_.text.size());
    c_.nonTextShared = classPart(m.shared, gt_.text.size(), gt_.nonText.size(),
                                 static_cast<int>(result_.text.size()), result_.nonText.size());
    return std::move(c_);
  }

 private:
  // The figures' ink per region of a counted list.
  CountList& figureInk(int list) {
    CountList* ink[] = {&c_.gtTextInk, &c_.gtNonTextInk, &c_.resultTextInk, &c_.resultNonTextInk};
    return *ink[list];
  }
  // The tallies of a counted ground-truth list.
  PixelTallyList& tallies(int list) {
    return classOf(list) == kTextClass ? c_.textTallies : c_.nonTextTallies;
  }
  // The meeting regions of a counted result list's regions with a counted ground-truth list's.
  MeetingRegions& meeting(int resultList, int gtList) {
    const bool gtText = classOf(gtList) == kTextClass;
    if (classOf(resultList) == kTextClass) return gtText ? c_.textOnText : c_.textOnNonText;
    return gtText ? c_.nonTextOnText : c_.nonTextOnNonText;
  }
  // Region i of list, indexed as MatchingMeasures indexes its side.
  int matchIndexOf(int list, int i) const {
    return matchingIndex(isGroundTruth(list) ? gt_ : result_, sideListOf(list), i);
  }

  const SweptSide& gt_;
  const SweptSide& result_;
  const bool measurePaintedArea_;
  PageComparison c_;
  // The unions of a common stretch, kept between stretches for their memory.
  std::vector<cv::Vec2i> labelText_, labelNonText_, onlyNonText_, resultClass_[2], resultAny_,
      gtClass_[2];
};

}  // namespace

PageComparison comparePage(const SweptSide& gt, const SweptSide& result, const InkPage& page,
                           std::int64_t rowBudget, bool measurePaintedArea) {
  PageSweep sweep(gt, result, measurePaintedArea);
  forEachPaintedBand(
      {&gt.text, &gt.nonText, &result.text, &result.nonText, &gt.oversizedText,
       &gt.oversizedNonText, &result.oversizedText, &result.oversizedNonText},
      page,
      [&](const PaintedBand& band) {
        sweep.countRegionInk(band);
        forEachCommonStretch(band,
                             [&](int top, int bottom, const std::vector<PieceRegion>& regions) {
                               sweep.measureStretch(band.ink, top, bottom, regions);
                             });
        forEachMeetingPair(band, page.size.width,
                           [&](int gtList, const BandRegion& gtPart, int resultList,
                               const BandRegion& resultPart) {
                             sweep.measurePair(band.ink, gtList, gtPart, resultList, resultPart);
                           });
      },
      rowBudget);
  return sweep.finish();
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
            band, [&](int top, int bottom, const std::vector<PieceRegion>& regions) {
              for (int list : {kGtText, kGtNonText, kResultText, kResultNonText})
                unionOf(regions, list, kNoList, unions[list]);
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
