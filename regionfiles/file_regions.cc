/*
 * Small conversions and lookups around a region file's regions: outlines and labels are split into
 * parallel lists and joined again by index, and kinds, places and passed-over elements are put
 * into words.
 */
#include "regionfiles/file_regions.h"

#include <algorithm>

namespace segscore {

std::optional<cv::Size> statedSize(const RegionFile& file) {
  return file.imageSize ? file.imageSize : file.statedPageSize;
}

ContourList contoursOf(const std::vector<Region>& regions) {
  ContourList contours;
  contours.reserve(regions.size());
  for (const auto& r : regions) contours.push_back(r.contour);
  return contours;
}

LabelList labelsOf(const std::vector<Region>& regions) {
  LabelList labels;
  labels.reserve(regions.size());
  for (const auto& r : regions) labels.push_back(r.label);
  return labels;
}

std::vector<Region> regionsOf(const ContourList& contours, const LabelList& labels) {
  std::vector<Region> regions(contours.size());
  for (std::size_t i = 0; i < contours.size(); ++i) {
    regions[i].contour = contours[i];
    // Labels are read without a bounds check, so a list shorter than contours would be read past
    // its end; extra labels would be ignored.
    regions[i].label = labels[i];
  }
  return regions;
}

std::string regionKind(const Region& region) {
  if (region.element.empty()) {
    // The name is null for a label of neither class, and a std::string must not be built from
    // null.
    const char* name = classNameOf(region.label);
    return name ? name : "";
  }
  return region.subtype.empty() ? region.element : region.element + ":" + region.subtype;
}

std::string describeRegion(const Region& region, int position, const char* idAttribute) {
  std::string text = region.element + " " + std::to_string(position);
  if (!region.id.empty()) text += std::string(" (") + idAttribute + " \"" + region.id + "\")";
  return text;
}

void countUnread(UnreadRegions& unread, const std::string& what) {
  // A linear search over a vector keeps first-appearance order, which a map sorted by name would
  // lose.
  auto it = std::find_if(unread.begin(), unread.end(),
                         [&what](const auto& entry) { return entry.first == what; });
  if (it == unread.end())
    unread.emplace_back(what, 1);
  else
    ++it->second;
}

}  // namespace segscore
