#include "comparison/pixel_tallies.h"

#include <cstdint>
#include <utility>

namespace {

// How the result labels a page position, with a bit that marks a position already counted
// for the region being tallied.
enum : std::uint8_t { kUnlabelled = 0, kLabelledNonText = 1, kLabelledText = 2, kCounted = 0x80 };

struct PageLabels {
  cv::Size size;
  // Column by column (index x * rows + y), the order in which pixel lists run.
  std::vector<std::uint8_t> labels;

  bool holds(const cv::Point& p) const {
    return p.x >= 0 && p.y >= 0 && p.x < size.width && p.y < size.height;
  }
  std::uint8_t& at(const cv::Point& p) {
    return labels[static_cast<std::size_t>(p.x) * size.height + p.y];
  }
};

// The result's labels, marked once per page; text is marked last, so it wins.
PageLabels labelPage(const RegionPixels& resultTextPixels, const RegionPixels& resultNonTextPixels,
                     cv::Size size) {
  PageLabels page{size, std::vector<std::uint8_t>(static_cast<std::size_t>(size.width) *
                                                      static_cast<std::size_t>(size.height),
                                                  kUnlabelled)};
  for (const auto& [regions, label] : {std::pair{&resultNonTextPixels, kLabelledNonText},
                                       std::pair{&resultTextPixels, kLabelledText}}) {
    for (const PixelList& region : *regions) {
      for (const cv::Point& p : region) {
        if (page.holds(p)) page.at(p) = label;
      }
    }
  }
  return page;
}

// Agreeing and disagreeing positions of one region seen as ownLabel; each distinct position
// counts once. Leaves page as it found it.
PixelTally tallyRegion(const PixelList& region, std::uint8_t ownLabel, PageLabels& page) {
  PixelTally tally;
  for (const cv::Point& p : region) {
    if (!page.holds(p)) continue;
    std::uint8_t& label = page.at(p);
    if (label == kUnlabelled || (label & kCounted) != 0) continue;
    label |= kCounted;
    if (label == (ownLabel | kCounted)) {
      ++tally.agreeing;
    } else {
      ++tally.disagreeing;
    }
  }
  for (const cv::Point& p : region) {
    if (page.holds(p)) page.at(p) &= ~kCounted;
  }
  return tally;
}

PixelTallyList tallyRegions(const RegionPixels& gtPixels, std::uint8_t ownLabel,
                            const RegionPixels& resultTextPixels,
                            const RegionPixels& resultNonTextPixels, cv::Size size) {
  PixelTallyList tallies;
  if (gtPixels.empty()) return tallies;
  PageLabels page = labelPage(resultTextPixels, resultNonTextPixels, size);
  tallies.reserve(gtPixels.size());
  for (const PixelList& region : gtPixels) tallies.push_back(tallyRegion(region, ownLabel, page));
  return tallies;
}

}  // namespace

PixelTally tallyTextRegionPixels(PixelList region, RegionPixels resultTextPixels,
                                 RegionPixels resultNonTextPixels, cv::Mat page) {
  return tallyRegions({std::move(region)}, kLabelledText, resultTextPixels, resultNonTextPixels,
                      page.size())
      .front();
}

PixelTally tallyNonTextRegionPixels(PixelList region, RegionPixels resultTextPixels,
                                    RegionPixels resultNonTextPixels, cv::Mat page) {
  return tallyRegions({std::move(region)}, kLabelledNonText, resultTextPixels, resultNonTextPixels,
                      page.size())
      .front();
}

PixelTallyList tallyTextPixels(RegionPixels gtTextPixels, RegionPixels resultTextPixels,
                               RegionPixels resultNonTextPixels, cv::Mat page) {
  return tallyRegions(gtTextPixels, kLabelledText, resultTextPixels, resultNonTextPixels,
                      page.size());
}

PixelTallyList tallyNonTextPixels(RegionPixels gtNonTextPixels, RegionPixels resultTextPixels,
                                  RegionPixels resultNonTextPixels, cv::Mat page) {
  return tallyRegions(gtNonTextPixels, kLabelledNonText, resultTextPixels, resultNonTextPixels,
                      page.size());
}
