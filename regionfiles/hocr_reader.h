// Reads the regions of an hOCR file, the XHTML that Tesseract and other engines write: an
// element is a region of the kind its ocr_ class names ("ocr_carea", "ocr_photo"). With
// the default rules ocr_par is text (ocr_carea in a file without ocr_par, ocr_line in a
// file with neither), ocr_photo, ocr_image and ocr_linedrawing are non-text, everything else
// (ocr_separator too) is left out. A region's outline is its "poly" property in "title" where
// present, else its "bbox x0 y0 x1 y1": the rectangle of pixels x0 to x1 - 1 and y0 to y1 - 1; its
// score is the "x_wconf" property as it stands (a percentage; region_score.h). At the level of
// lines the regions are every ocr_line, ocr_header, ocr_caption and ocr_textfloat, at the level of
// words every ocrx_word, text regions of their class.
#pragma once

#include "xml/xml_document.h"

#include "regionfiles/class_rules.h"
#include "regionfiles/file_regions.h"
#include "regionfiles/region_level.h"

#include <string>

namespace segscore {

// Whether root is the root element of an hOCR file: "html", in any case.
bool isHocrRoot(const XmlElement& root);

// The regions of the hOCR file whose root is root, in document order, with the classes of
// rules. Regions inside a region read are read only with rules.nested (otherwise they are
// counted in unread as "ocr_photo inside ocr_carea"). Elements outside the regions read, of
// a kind the rules leave out, are counted in unread too (except ocr_page, and ocr_par and
// ocr_line unless a rule names them); those inside a region read (Tesseract's ocr_header
// and ocr_caption lines) are part of it. Throws std::runtime_error "<file>: <place>: <fault>" for a
// region without "bbox", std::invalid_argument or std::out_of_range for a number that does not
// convert: 'page.hocr: ocr_carea 2 (id "block_1_3"): "bbox": not 4 numbers in "1 2 3"'. REQUIRES:
// isHocrRoot(root).
RegionFile readHocrRegions(const XmlElement& root, const std::string& fileName,
                           const ClassRules& rules, RegionLevel level = RegionLevel::kRegions);

}  // namespace segscore
