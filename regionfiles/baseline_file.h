// The text-line baselines of a page file, for the evaluation of baselines: PAGE's
// "TextLine/Baseline/@points" (every TextLine with a Baseline, at any nesting, whatever its
// region's kind), ALTO's "TextLine/@BASELINE" (ALTO 4 a point list "x,y x,y ...", older ALTO
// a single y, the line then running from "HPOS" to "HPOS" + "WIDTH"), and hOCR's "baseline
// p1 p0" in the title of an ocr_line (or ocr_header, ocr_caption, ocr_textfloat): the line
// y = p1 (x - x0) + p0 relative to the bottom left corner (x0, y1) of the line's "bbox x0 y0
// x1 y1", from x0 to x1, its ends rounded to the nearest pixel (halves up). Tesseract's TSV
// and COCO have no baselines.
#pragma once

#include "regions/region_types.h"

#include <opencv2/core.hpp>

#include <optional>
#include <string>
#include <vector>

namespace segscore {

struct BaselineFile {
  std::string format;                 // "PAGE", "ALTO" or "hOCR"
  std::vector<Polygon> lines;         // the baselines of two points or more, in file order
  std::vector<std::string> ids;       // each line's identifier ("id", ALTO's "ID"), or empty
  int withoutBaseline = 0;            // text lines left out for having no baseline
  int tooShort = 0;                   // baselines left out for having fewer than two points
  std::optional<cv::Size> pageSize;   // as the file gives it (PAGE's Page, ALTO's Page, hOCR's
                                      // ocr_page bbox), when it does
  std::vector<std::string> warnings;  // "<file>: ...", one line each
};

// The baselines of the file text named fileName. Throws std::runtime_error naming the file
// and the place for a file that is not PAGE, ALTO or hOCR ('out.tsv: Tesseract's TSV has no
// baselines: give PAGE, ALTO or hOCR'), one that does not parse, and a baseline that does not
// read ('gt.xml: TextLine 3 (id "l3"): Baseline "points": odd number of values (3) in "1,2
// 3"'). Text lines left out are counted in a warning.
BaselineFile parseBaselineFile(const std::string& text, const std::string& fileName);

// parseBaselineFile for the file at path, which is read first ('<path>: cannot open: ...').
BaselineFile readBaselineFile(const std::string& path);

}  // namespace segscore
