// The one reader of both sides of an evaluation: it recognises a file's format from its
// content, as the formats' descriptors say (region_format.h), and reads its regions. Tesseract
// TSV and COCO's JSON are told by their text; an XML root "alto" is ALTO (alto_reader.h), a
// root "html" hOCR (hocr_reader.h), a root "PcGts" (with any prefix) or in a PAGE namespace
// PAGE (page_reader.h). Any other XML file is read as PAGE on the ground truth's side and as
// a contour label file (label_file.h) on the result's: users' files hold both.
#pragma once

#include "regionfiles/class_rules.h"
#include "regionfiles/file_regions.h"
#include "regionfiles/region_level.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace segscore {

enum class RegionSide { kGroundTruth, kResult };

class CocoFile;  // a COCO file parsed once (coco_file.h)

struct ReadOptions {
  RegionSide side = RegionSide::kGroundTruth;
  ClassRules rules = defaultClassRules();
  // What the file's regions are: its regions (blocks), its text lines or its words.
  RegionLevel level = RegionLevel::kRegions;
  // A COCO file's page: the image named by its "file_name" or "id" (--coco-image); empty: the
  // ground truth's one image, or the image of cocoGroundTruth.
  std::string cocoImage;
  // A COCO file's page by its "id" alone (a batch's page of one image); before cocoImage.
  std::optional<std::int64_t> cocoImageId;
  // The file already parsed (a batch parses its COCO files once for all their images): read
  // from it, not from the path's file, which it was parsed from.
  std::shared_ptr<const CocoFile> cocoFile;
  // The COCO ground truth's page, when the ground truth was read from COCO: the result's
  // annotations of its image are read, their categories named by its categories.
  std::optional<CocoPage> cocoGroundTruth;
  // The page's resolution, for an ALTO file measured in mm10 or inch1200: called only then,
  // and throws when none is known.
  std::function<double()> dotsPerInch;
};

// The regions of the file at path, read as its format requires. Throws std::exception with a
// message naming path and the place for a file that cannot be read or parsed and for any
// fault of its format's reader; a contour label file's regions must each have exactly one
// "label" ('result.xml: 3 regions but 2 "label" elements; every region needs exactly one').
// With options.cocoFile, the page is read from that parsed file and path is not read.
RegionFile readRegionFile(const std::string& path, const ReadOptions& options);

// The name of the page image that the region file at path records, as it stands: PAGE's
// "imageFilename" of its first Page, ALTO's "sourceImageInformation/fileName", hOCR's
// 'image "name"' in the title of its ocr_page. Throws std::runtime_error naming path when
// the file cannot be read or parsed or records no image: 'gt/p.xml: names no image (no
// imageFilename on its Page)'.
std::string readRecordedImageName(const std::string& path);

// The file name of the last AlternativeImage of the first Page of the PAGE file at path whose
// "comments" (a comma-separated list of the image's features, as OCR-D's processors write
// them) holds feature ("binarized"), as it stands. Throws std::runtime_error naming path
// when the file cannot be read or parsed, is not PAGE, or has no such image: 'gt/p.xml: no
// AlternativeImage of its Page has the feature "binarized"'.
std::string readAlternativeImageName(const std::string& path, const std::string& feature);

// readRegionFile for the bytes text of a file named fileName.
RegionFile parseRegionFile(const std::string& text, const std::string& fileName,
                           const ReadOptions& options);

}  // namespace segscore
