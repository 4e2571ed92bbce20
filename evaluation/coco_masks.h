// Masks and boxes as COCO's evaluation measures them: run-length masks of an h x w image in
// column-major order (runs of 0s and 1s alternately, from 0s), polygons rasterised on a grid five
// times finer as COCO's mask API does it, and the IoUs of boxes and of masks, a crowd region's
// IoU being the intersection over the detection's area. Every figure follows COCO's own integer
// and floating-point steps, so that equal inputs give equal doubles.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace segscore {

// A run-length mask: the runs of an h x w image in column-major order, from a run of 0s.
struct CocoMask {
  std::uint32_t h = 0, w = 0;
  std::vector<std::uint32_t> counts;
};

// A box [x, y, width, height] in real-valued coordinates.
using CocoBox = std::array<double, 4>;

// The mask of the polygon xy (x1, y1, x2, y2, ...) in an h x w image, as COCO's frPyObjects
// rasterises it. REQUIRES: xy.size() >= 4 and even; h * w < 2^32.
CocoMask cocoPolygonMask(const std::vector<double>& xy, std::uint32_t h, std::uint32_t w);

// The mask of box as COCO rasterises a box: the polygon of its four corners.
CocoMask cocoBoxMask(const CocoBox& box, std::uint32_t h, std::uint32_t w);

// The union of masks (COCO's merge); a mask of no size when two sizes differ or masks is empty.
CocoMask cocoUnion(const std::vector<CocoMask>& masks);

// The pixels of mask that are 1.
std::uint32_t cocoArea(const CocoMask& mask);

// The bounding box of mask as COCO's toBbox gives it (all 0 for a mask without runs of 1s).
CocoBox cocoMaskBox(const CocoMask& mask);

// The IoU of a detection's box and a ground-truth box: 0 unless they overlap; a crowd ground
// truth's is the intersection over the detection's area.
double cocoBoxIoU(const CocoBox& detection, const CocoBox& groundTruth, bool crowd);

// The IoU of a detection's mask and a ground-truth mask, with crowd as cocoBoxIoU: 0 unless their
// bounding boxes overlap, -1 (never a match) when their sizes differ.
double cocoMaskIoU(const CocoMask& detection, const CocoMask& groundTruth, bool crowd);

}  // namespace segscore
