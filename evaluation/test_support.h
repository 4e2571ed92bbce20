// Pages of boxes for the tests of average precision: COCO's [x, y, w, h] in whole pixels, each
// painting w * h pixels, as pycocotools measures boxes.
#pragma once

#include "evaluation/average_precision.h"

#include <cstdint>
#include <string>
#include <vector>

namespace segscore {

struct Box {
  int x, y, w, h;
  double score = 1;
  std::string kind = "text";
};

// The pixels two boxes share.
std::int64_t intersection(const Box& a, const Box& b);

// A box's outline through its corner pixels.
Contour outline(const Box& b);

// The boxes as AP's regions: their kinds, scores, areas and outlines' ranks.
std::vector<APRegion> regionsOf(const std::vector<Box>& boxes);

// pageDetections of the boxes, every overlapping pair given (with byArea, per area range too).
Detections detectionsOf(const std::vector<Box>& groundTruth, const std::vector<Box>& result,
                        AreaDetections* byArea = nullptr);

}  // namespace segscore
