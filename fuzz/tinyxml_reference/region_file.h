// The reader of both sides over TinyXML, the frozen reference (README.md) that the differential
// tests hold the pugixml readers to (regionfiles/region_file.h says what each function does).
#pragma once

#include "regionfiles/region_file.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace segscore::tinyxml_reference {

// The regions of the file at path, read as its format requires. Throws std::exception with a
// message naming path and the place for a file that cannot be read or parsed and for any
// fault of its format's reader; a contour label file's regions must each have exactly one
// "label" ('result.xml: 3 regions but 2 "label" elements; every region needs exactly one').
RegionFile readRegionFile(const std::string& path, const ReadOptions& options);

// The name of the page image that the region file at path records, as it stands: PAGE's
// "imageFilename" of its first Page, ALTO's "sourceImageInformation/fileName", hOCR's
// 'image "name"' in the title of its ocr_page. Throws std::runtime_error naming path when
// the file cannot be read or parsed or records no image: 'gt/p.xml: names no image (no
// imageFilename on its Page)'.
std::string readRecordedImageName(const std::string& path);

// readRegionFile for the bytes text of a file named fileName.
RegionFile parseRegionFile(const std::string& text, const std::string& fileName,
                           const ReadOptions& options);

}  // namespace segscore::tinyxml_reference
