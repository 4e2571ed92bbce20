// The outline of a region that a file gives as a box (ALTO's "HPOS" and "WIDTH", hOCR's
// "bbox", Tesseract's "left" and "width", COCO's "bbox"). A box of no width or height, or a
// reversed one, covers no pixel: it is a region without points, which paints nothing and has
// an IoU of 0 with every region (as COCO counts such a box), and its file says so once.
#pragma once

#include "regions/region_types.h"

#include <string>

namespace segscore {

// The boxes of a file that cover no pixel: how many, and where the first is, for the file's
// one warning.
struct EmptyBoxes {
  int count = 0;
  std::string first;
};

// The outline (x0, y0), (xEnd - 1, y0), (xEnd - 1, yEnd - 1), (x0, yEnd - 1) of the box of
// columns x0 to xEnd - 1 and rows y0 to yEnd - 1; no points when xEnd <= x0 or yEnd <= y0,
// counted in empty as found at place() ('ocr_carea 2 (id "b1")'), which is called only then.
template <typename Place>
Contour boxOutline(int x0, int y0, int xEnd, int yEnd, const Place& place, EmptyBoxes& empty) {
  if (xEnd <= x0 || yEnd <= y0) {
    if (empty.count++ == 0) empty.first = place();
    return {};
  }
  return Polygon{{x0, y0}, {xEnd - 1, y0}, {xEnd - 1, yEnd - 1}, {x0, yEnd - 1}};
}

// The warning of fileName whose boxes were not all of pixels, or empty when they were:
// '<file>: a box of no width or height (or reversed) is a region of no pixels, with an IoU
// of 0 with every region: ocr_carea 2 (id "b1")', or for more than one '<file>: 3 boxes of
// no width or height (or reversed) are regions of no pixels, ...: the first is ...'.
std::string emptyBoxWarning(const std::string& fileName, const EmptyBoxes& empty);

}  // namespace segscore
