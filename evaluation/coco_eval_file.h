// A COCO ground truth and its results read as pycocotools' COCO and loadRes read them, for
// COCOeval's figures (coco_evaluation.h): boxes by their real-valued coordinates, masks as
// given or rasterised from polygons as COCO's frPyObjects does, areas from the annotations.
#pragma once

#include "evaluation/coco_evaluation.h"

#include <cstdint>
#include <string>

namespace segscore {

// The input of cocoEvaluate, and the detections passed over because their image is none of
// the ground truth's (pycocotools refuses such a file).
struct CocoEvalFiles {
  CocoEvalInput input;
  std::int64_t unknownImageDetections = 0;
};

// The ground truth (a COCO object with "images", "annotations" and "categories") and the
// results (a list of detections, or an object whose "annotations" are) as COCOeval of type
// evaluates them; only the image of id *onlyImage when given. Ground truth: each annotation's
// "id", "image_id", "category_id", "area" (without one, its box's or mask's), "iscrowd" (0
// without one) and its "bbox" or
// "segmentation" (polygons in its image's "height" x "width", a list of 4-number lists read as
// boxes as frPyObjects reads them, or RLE with "size" and "counts"); an id used twice names the
// later annotation, as COCO's index keeps it. Results: as loadRes, decided by the first
// detection: with a "bbox", every detection's area is its box's and its mask its
// "segmentation" or its box; else each one's mask is its "segmentation", its area the mask's
// and its box the "bbox" or the mask's bounding box. Throws std::runtime_error naming the file
// and the JSON place: 'gt.json: annotations[4]: no "bbox"', 'res.json: [3].bbox: not 4
// numbers'.
CocoEvalFiles readCocoEvalFiles(const std::string& groundTruthText,
                                const std::string& groundTruthName, const std::string& resultsText,
                                const std::string& resultsName, CocoIoUType type,
                                const std::int64_t* onlyImage = nullptr);

}  // namespace segscore
