#include "comparison/pixel_tallies.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace segscore {

namespace {

// How the result labels a page position (a ResultPixelLabel): two bits a position.
constexpr std::uint8_t kLabelledNonText = kLabelledNonTextPixel, kLabelledText = kLabelledTextPixel;

// The result's label of every page position, packed four to a byte (a quarter of the
// page's pixel count in bytes) and laid out column by column (position x * rows + y), the
// order in which pixel lists run.
struct PageLabels {
  cv::Size size;
  std::vector<std::uint8_t> packed;

  bool holds(const cv::Point& p) const {
    return p.x >= 0 && p.y >= 0 && p.x < size.width && p.y < size.height;
  }
  static std::size_t position(const cv::Point& p, int rows) {
    return static_cast<std::size_t>(p.x) * static_cast<std::size_t>(rows) +
           static_cast<std::size_t>(p.y);
  }
  std::uint8_t at(const cv::Point& p) const {
    const std::size_t i = position(p, size.height);
    return (packed[i >> 2] >> (2 * (i & 3))) & 3;
  }
  // Text outranks non-text, so marking only ever raises a label.
  void raise(const cv::Point& p, std::uint8_t label) {
    const std::size_t i = position(p, size.height);
    std::uint8_t& byte = packed[i >> 2];
    const int shift = 2 * static_cast<int>(i & 3);
    if (((byte >> shift) & 3) < label) byte = (byte & ~(3 << shift)) | (label << shift);
  }
};

// The result's labels, marked once per page.
PageLabels labelPage(const RegionPixels& resultTextPixels, const RegionPixels& resultNonTextPixels,
                     cv::Size size) {
  const std::size_t positions =
      static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height);
  PageLabels page{size, std::vector<std::uint8_t>((positions + 3) / 4, 0)};
  for (const auto& [regions, label] : {std::pair{&resultNonTextPixels, kLabelledNonText},
                                       std::pair{&resultTextPixels, kLabelledText}}) {
    for (const PixelList& region : *regions) {
      for (const cv::Point& p : region) {
        if (page.holds(p)) page.raise(p, label);
      }
    }
  }
  return page;
}

// True when every point comes after the one before in scan order, so none repeats.
bool strictlyInScanOrder(const PixelList& pixels) {
  for (std::size_t i = 1; i < pixels.size(); ++i) {
    const cv::Point &before = pixels[i - 1], &p = pixels[i];
    if (p.x < before.x || (p.x == before.x && p.y <= before.y)) return false;
  }
  return true;
}

PixelTally tallyDistinct(const PixelList& region, std::uint8_t ownLabel, const PageLabels& page) {
  PixelTally tally;
  for (const cv::Point& p : region) {
    if (!page.holds(p)) continue;
    const PixelVerdict verdict = judgePixel(page.at(p), ownLabel);
    if (verdict == PixelVerdict::kAgreeing) {
      ++tally.agreeing;
    } else if (verdict == PixelVerdict::kDisagreeing) {
      ++tally.disagreeing;
    }
  }
  return tally;
}

// The agreeing and disagreeing positions of one region seen as ownLabel; each distinct
// position counts once.
PixelTally tallyRegion(const PixelList& region, std::uint8_t ownLabel, const PageLabels& page) {
  // Lists from collectRegionPixels hold no repeats; any other list is put in order first.
  if (strictlyInScanOrder(region)) return tallyDistinct(region, ownLabel, page);
  PixelList distinct = region;
  const auto scanOrder = [](const cv::Point& a, const cv::Point& b) {
    return a.x != b.x ? a.x < b.x : a.y < b.y;
  };
  std::sort(distinct.begin(), distinct.end(), scanOrder);
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  return tallyDistinct(distinct, ownLabel, page);
}

RegionPixels listOf(PixelList region) {
  RegionPixels list;
  list.push_back(std::move(region));
  return list;
}

PixelTallyList tallyRegions(const RegionPixels& gtPixels, std::uint8_t ownLabel,
                            const RegionPixels& resultTextPixels,
                            const RegionPixels& resultNonTextPixels, cv::Size size) {
  PixelTallyList tallies;
  if (gtPixels.empty()) return tallies;
  const PageLabels page = labelPage(resultTextPixels, resultNonTextPixels, size);
  tallies.reserve(gtPixels.size());
  for (const PixelList& region : gtPixels) tallies.push_back(tallyRegion(region, ownLabel, page));
  return tallies;
}

}  // namespace

PixelTally tallyTextRegionPixels(const PixelList& region, const RegionPixels& resultTextPixels,
                                 const RegionPixels& resultNonTextPixels, const cv::Mat& page) {
  return tallyRegions(listOf(region), kLabelledText, resultTextPixels, resultNonTextPixels,
                      page.size())
      .front();
}

PixelTally tallyNonTextRegionPixels(const PixelList& region, const RegionPixels& resultTextPixels,
                                    const RegionPixels& resultNonTextPixels, const cv::Mat& page) {
  return tallyRegions(listOf(region), kLabelledNonText, resultTextPixels, resultNonTextPixels,
                      page.size())
      .front();
}

PixelTallyList tallyTextPixels(const RegionPixels& gtTextPixels,
                               const RegionPixels& resultTextPixels,
                               const RegionPixels& resultNonTextPixels, const cv::Mat& page) {
  return tallyRegions(gtTextPixels, kLabelledText, resultTextPixels, resultNonTextPixels,
                      page.size());
}

PixelTallyList tallyNonTextPixels(const RegionPixels& gtNonTextPixels,
                                  const RegionPixels& resultTextPixels,
                                  const RegionPixels& resultNonTextPixels, const cv::Mat& page) {
  return tallyRegions(gtNonTextPixels, kLabelledNonText, resultTextPixels, resultNonTextPixels,
                      page.size());
}

}  // namespace segscore
