// Both sides of a page compared in one sweep of painted bands (measures/region_bands.h): the
// ink of every region, the ink each ground-truth region shares with each result region, the
// pixel tallies, which outlines meet, and the ink of each side's union of regions by class.
// The memory is that of one band's painted stretches and of the pairs that share something,
// never that of every region's pixels.
#pragma once

#include "comparison/pixel_tallies.h"
#include "measures/page_ink.h"
#include "measures/region_bands.h"
#include "measures/region_pixels.h"
#include "regions/region_types.h"

#include <cstdint>
#include <vector>

namespace segscore {

// A region of the other side and the ink pixels shared with it.
struct SharedCount {
  int index = 0;   // its position in its list
  int pixels = 0;  // ink pixels inside both regions, each painted alone; always > 0
};
// Per region of one list, the regions of another that it shares ink with, by index.
using SharedCounts = std::vector<std::vector<SharedCount>>;
// Per region of one list, the positions (ascending) of the regions of another list whose
// filled outline shares a painted page pixel with its own.
using MeetingRegions = std::vector<std::vector<int>>;

// What the sweep measures for region matching, over every region of either side that has a
// class, those the figures leave out as oversized included. Each side's regions are indexed in
// one list: its text regions, its non-text regions, its oversized text regions, its oversized
// non-text regions, each part in the order of its list (matchingIndex).
struct MatchingMeasures {
  CountList gtInk, resultInk;  // the ink pixels inside each region, painted alone
  // Per ground-truth region, every result region of either class sharing its ink, by index
  // (ascending), with the ink pixels inside both.
  SharedCounts shared;
  // Per ground-truth region, its ink pixels inside any result region.
  CountList gtCoveredInk;
  // Per class (0: text, 1: non-text), the ink pixels inside the union of the ground truth's
  // regions of the class, of the result's, of both and of either; a pixel inside several
  // regions of one side counts once.
  std::int64_t inkInGroundTruth[2] = {0, 0}, inkInResult[2] = {0, 0};
  std::int64_t inkInBoth[2] = {0, 0}, inkInEither[2] = {0, 0};
  // Only when comparePage is asked to measure painted area (else empty): per region, the page
  // pixels its filled outline paints, painted alone and clipped to the page; per ground-truth
  // region, every result region whose painted pixels it shares, by index (ascending), with the
  // painted pixels inside both (> 0).
  CountList gtPaintedArea, resultPaintedArea;
  SharedCounts sharedPainted;
};

struct PageComparison {
  // The ink pixels inside each region of each list.
  CountList gtTextInk, gtNonTextInk, resultTextInk, resultNonTextInk;
  // Per ground-truth region, the result regions of the same class sharing its ink.
  SharedCounts textShared, nonTextShared;
  // Per ground-truth region, its tally against the result's labels (pixel_tallies.h).
  PixelTallyList textTallies, nonTextTallies;
  // Per result region of the first class named, the ground-truth regions of the second
  // class whose outline meets its own: textOnNonText[i] lists the ground-truth non-text
  // regions meeting result text region i.
  MeetingRegions textOnText, textOnNonText, nonTextOnText, nonTextOnNonText;
  MatchingMeasures matching;
};

// One side's regions as the sweep takes them: by class those the figures count, and those they
// leave out as oversized, which only region matching sees.
struct SweptSide {
  ContourList text, nonText, oversizedText, oversizedNonText;
};

// The index in MatchingMeasures of region i of one of a side's four lists (0: text, 1:
// non-text, 2: oversized text, 3: oversized non-text).
int matchingIndex(const SweptSide& side, int list, int i);

// Every region of both sides measured on page, none pruned: a region with no points or off
// the page has no ink and meets nothing. The figures' measures (all but matching) are those of
// the pixel lists (collectRegionPixels, buildOverlapMatrix, tallyTextPixels,
// countOverlappingRegions) of the same regions, the oversized ones left out; matching's are
// those of every region painted alone on the whole page. rowBudget bounds the region rows
// painted at once (region_bands.h). measurePaintedArea fills matching's painted areas, which
// otherwise stay empty and cost nothing. Time: the regions' painted stretches, plus per
// stretch of rows where no region's runs change the regions there, plus per pair of regions
// whose painted extents meet the stretches both hold. Memory: one band's stretches, plus the
// pairs of regions that share ink or whose outlines meet.
PageComparison comparePage(const SweptSide& gt, const SweptSide& result, const InkPage& page,
                           std::int64_t rowBudget = kBandRowBudget,
                           bool measurePaintedArea = false);

// comparePage of sides without oversized regions.
PageComparison comparePage(const ContourList& gtText, const ContourList& gtNonText,
                           const ContourList& resultText, const ContourList& resultNonText,
                           const InkPage& page, std::int64_t rowBudget = kBandRowBudget);

// What the tallies made of a page position, packed in a byte: the result's label
// (ResultPixelLabel) in the low two bits, and whether the position is in a ground-truth text
// and a non-text region.
inline constexpr std::uint8_t kInGroundTruthText = 4, kInGroundTruthNonText = 8;

// Per ink position of page inside a region of either list, its label bits as above; every
// other position 0. CV_8UC1 of the page's size. The labels are those the tallies read.
cv::Mat judgePageInk(const ContourList& gtText, const ContourList& gtNonText,
                     const ContourList& resultText, const ContourList& resultNonText,
                     const InkPage& page, std::int64_t rowBudget = kBandRowBudget);

}  // namespace segscore
