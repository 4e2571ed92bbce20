// COCOeval's figures (coco_evaluation.h) as the files give them: JSON and CSV.
#pragma once

#include "evaluation/coco_evaluation.h"

#include <string>

namespace segscore {

// The figures as JSON text: {"cocoeval": {"iouType", "iouThresholds", "maxDetections",
// "areaRanges", "useCategories", "figures": {"AP": ..., ...}, "summary": [12 lines]}}.
std::string cocoEvalJson(const CocoEvalResult& result, const CocoEvalParams& params);

// The figures as CSV text: a header of the 12 names and a row of their values.
std::string cocoEvalCsv(const CocoEvalResult& result, const CocoEvalParams& params);

}  // namespace segscore
