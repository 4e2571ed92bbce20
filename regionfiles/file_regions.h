// What a region file holds, on either side of an evaluation: its regions in file order, the
// region elements its reader passed over, and what the reader says of the file.
#pragma once

#include "regionfiles/reading_order.h"
#include "regionfiles/region_format.h"
#include "regions/region_types.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace segscore {

// One region as its file describes it; its score is the confidence the file gives it
// (region_score.h), 1 when it gives none.
struct Region {
  Contour contour;
  int label = kTextLabel;  // a contour label file's label as it stands, whatever its value
  std::string element;     // "TextRegion", "TextBlock", "ocr_carea"; a label file's: empty
  std::string id;          // its identifier ("id", ALTO's "ID"), empty when it has none
  std::string subtype;     // PAGE's "type" (or custom structure type), empty when none
  double score = 1.0;
};

// The region's kind as the class rules name kinds: its element, with ":subtype" when it has
// one ("TextRegion:heading", "TextBlock", "ocr_carea"); a region without an element (a label
// file's) is of the kind of its class, "text" or "non-text" (empty for a label of neither).
std::string regionKind(const Region& region);

// Region elements passed over, with how often each occurs, in order of first appearance:
// "GraphicRegion", "TextRegion inside TableRegion", "ocr_separator".
using UnreadRegions = std::vector<std::pair<std::string, int>>;

// The page of a COCO file that was read: its image, and the names of the categories, for
// reading the other side's annotations of the same image.
struct CocoPage {
  std::int64_t imageId = 0;
  std::string imageName;                             // its "file_name"
  std::map<std::int64_t, std::string> categories;    // id -> name
  std::optional<cv::Size> imageSize = std::nullopt;  // its "width" and "height", when given
};

// What one read of a region file gives.
struct RegionFile {
  Format format = Format::kPage;  // formatName() names it
  std::vector<Region> regions;
  UnreadRegions unread;
  std::vector<std::string> warnings;  // "<file>: ...", one line each
  // PAGE: the number of "Page" children of the root and the first one's "imageWidth" and
  // "imageHeight", when both are whole numbers; COCO: the image's "width" and "height".
  int pages = 0;
  std::optional<cv::Size> imageSize;
  // The page size an ALTO or hOCR file states, when it states one: ALTO's first Page's
  // "WIDTH" and "HEIGHT" in pixels (from its unit), hOCR's first ocr_page's "bbox".
  std::optional<cv::Size> statedPageSize;
  std::optional<CocoPage> coco;  // a COCO file's page; empty for every other format
  // A COCO file's crowd annotations ("iscrowd": 1), which are not among regions (they are
  // counted in unread) but which average precision ignores the detections on.
  std::vector<Region> crowdRegions;
  // PAGE's ReadingOrder at the level of regions; source kNone for every other file.
  ReadingOrder order;
};

// The page size the file states in any format (imageSize, else statedPageSize); none when it
// states none.
std::optional<cv::Size> statedSize(const RegionFile& file);

// The outlines and the labels of regions, in order.
ContourList contoursOf(const std::vector<Region>& regions);
LabelList labelsOf(const std::vector<Region>& regions);

// Regions without element or id from parallel outlines and labels, as a contour label file
// gives them. REQUIRES: labels.size() == contours.size().
std::vector<Region> regionsOf(const ContourList& contours, const LabelList& labels);

// Where a region sits, for messages: 'TextRegion 3 (id "r7")', its element, its 1-based
// position among the regions read and, when it has one, its identifier under idAttribute's name.
std::string describeRegion(const Region& region, int position, const char* idAttribute = "id");

// Where one region sits, for the messages about it, spelled out only when one is made (a
// file holds many regions and seldom a fault): place() is describeRegion's text, context()
// "<file>: <place>: ". REQUIRES: fileName and region outlive it.
struct RegionPlace {
  const std::string& fileName;
  const Region& region;
  int position;
  const char* idAttribute = "id";
  std::string place() const { return describeRegion(region, position, idAttribute); }
  std::string context() const { return fileName + ": " + place() + ": "; }
};

// Counts one more region element passed over as what ("GraphicRegion"), keeping the order
// of first appearance.
void countUnread(UnreadRegions& unread, const std::string& what);

}  // namespace segscore
