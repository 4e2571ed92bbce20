// The JSON form of a page's baseline evaluation (--level baselines), as `segscore score
// --json` writes it:
//
//   {
//     "image": "page.png" (null without one), "groundTruth": "gt/page.xml",
//     "result": "result/page.xml", "level": "baselines",
//     "baselines": {"precision": 0.93, "recall": 0.88, "F1": 0.9,
//                   "groundTruthLines": 31, "resultLines": 30,
//                   "tolerance": "auto" (or "10..30"),
//                   "threshold": 0.7, "reaching": {"result": 27, "groundTruth": 25},
//                     (only with a threshold: the lines whose figure reaches it)
//                   "groundTruthFormat": "PAGE", "resultFormat": "hOCR"},
//     "groundTruthLines": [{"position": 1, "id": "l1", "recall": 0.97, "tolerance": 6.25}],
//     "resultLines": [{"position": 1, "id": "line_1_1", "precision": 0.95, "pairedWith": 1}],
//       ("pairedWith": the ground-truth line's position, null for none; in the fixed mode
//       the pairing at the smallest tolerance)
//     "warnings": ["gt/page.xml: 2 text lines have no baseline and are left out"]
//       (only when there are warnings)
//   }
#pragma once

#include "evaluation/baseline_evaluation.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace segscore {

// The page figures alone, the "baselines" object above.
nlohmann::ordered_json baselineFiguresToJson(const BaselineEvaluation& evaluation);

// The whole object above; imagePath empty gives null.
nlohmann::ordered_json baselineEvaluationToJson(const std::string& imagePath,
                                                const std::string& groundTruthPath,
                                                const std::string& resultPath,
                                                const BaselineEvaluation& evaluation);

// baselineEvaluationToJson indented by two, ending in a newline.
std::string baselineEvaluationJson(const std::string& imagePath, const std::string& groundTruthPath,
                                   const std::string& resultPath,
                                   const BaselineEvaluation& evaluation);

// The dataset's figures as summary.json holds them: {"pages": 12, "meanPrecision": ...,
// "meanRecall", "meanF1" (F1 of the two means), "microPrecision", "microRecall", "microF1"
// (over every line alike), "groundTruthLines", "resultLines"}, with "reaching" as above
// when reaching is set.
nlohmann::ordered_json baselineDatasetToJson(const BaselineDataset& dataset, bool reaching);

}  // namespace segscore
