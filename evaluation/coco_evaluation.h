// COCO's own evaluation of detections (pycocotools' COCOeval with iouType "bbox" or "segm"):
// per image and category the detections, in decreasing score (ties in file order), capped at the
// largest maxDets, each take the still unmatched ground truth of highest IoU at each threshold,
// crowd regions being matched again and again and their detections ignored; the dataset's
// precision at the 101 recall points and its recall per category, area range and maxDets; and
// the 12 figures of summarize(), printed in COCOeval's own lines. Every step follows COCOeval's
// arithmetic, so that its figures agree to the last bits.
#pragma once

#include "evaluation/coco_masks.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace segscore {

// What IoU is measured on: boxes ("bbox") or masks ("segm").
enum class CocoIoUType { kBox, kMask };
// "bbox" or "segm".
const char* cocoIoUTypeName(CocoIoUType type);

// A ground-truth annotation or a detection as COCOeval sees it.
struct CocoObject {
  std::int64_t id = 0;  // a ground truth's "id"; a detection's place in its list from 1
  std::int64_t category = 0;
  double area = 0;     // a ground truth's "area"; a detection's as COCO's loadRes sets it
  bool crowd = false;  // "iscrowd" 1 (ground truth only)
  double score = 0;    // a detection's
  CocoBox box{};       // with CocoIoUType::kBox
  CocoMask mask;       // with CocoIoUType::kMask
};

// One image: its ground truth and its detections, each in file order.
struct CocoEvalImage {
  std::int64_t id = 0;
  std::vector<CocoObject> groundTruth, detections;
};

// The dataset: its categories' ids (increasing, each once) and its images (in increasing id,
// each once).
struct CocoEvalInput {
  std::vector<std::int64_t> categories;
  std::vector<CocoEvalImage> images;
};

// An area range [low, high] on the annotations' "area".
using CocoAreaRange = std::pair<double, double>;

// COCOeval's parameters; the defaults are its own.
struct CocoEvalParams {
  CocoIoUType iouType = CocoIoUType::kBox;
  std::vector<double> iouThresholds = defaultIoUThresholds();
  std::vector<int> maxDetections = {1, 10, 100};  // increasing, at least 3
  // all, small, medium and large.
  std::array<CocoAreaRange, 4> areaRanges = {
      {{0, 1e5 * 1e5}, {0, 32 * 32}, {32 * 32, 96 * 96}, {96 * 96, 1e5 * 1e5}}};
  bool useCategories = true;
  // numpy.linspace(.5, .95, 10) as COCOeval computes it.
  static std::vector<double> defaultIoUThresholds();
};

// The names of the area ranges in COCOeval's summary: all, small, medium, large.
extern const std::array<const char*, 4> kCocoAreaNames;
// The 101 recall points, numpy.linspace(0, 1, 101).
std::vector<double> cocoRecallThresholds();

// COCOeval's accumulated figures: precision[t][r][k][a][m] (flat, in that order) and
// recall[t][k][a][m], -1 where a category has no ground truth that counts; and the 12 figures
// of summarize() (-1 where none is defined).
struct CocoEvalResult {
  std::size_t thresholds = 0, categories = 0, maxDetections = 0;
  std::vector<double> precision, recall;
  std::array<double, 12> stats{};
  double precisionAt(std::size_t t, std::size_t r, std::size_t k, std::size_t a,
                     std::size_t m) const;
  double recallAt(std::size_t t, std::size_t k, std::size_t a, std::size_t m) const;
};

// COCOeval's evaluate(), accumulate() and summarize() of input with params.
// REQUIRES: params.maxDetections increasing, at least 3, each >= 1; no score NaN.
CocoEvalResult cocoEvaluate(const CocoEvalInput& input, const CocoEvalParams& params);

// The names of the 12 figures: AP, AP50, AP75, APs, APm, APl, then AR with the three maxDets
// (AR1, AR10, AR100), ARs, ARm, ARl.
std::array<std::string, 12> cocoStatNames(const CocoEvalParams& params);

// The 12 lines summarize() prints for result, each without its line break:
// " Average Precision  (AP) @[ IoU=0.50:0.95 | area=   all | maxDets=100 ] = 0.504".
std::vector<std::string> cocoSummaryLines(const CocoEvalResult& result,
                                          const CocoEvalParams& params);

// The 12 lines of summarize() for any 12 figures: iouRange ("0.50:0.95") in the lines of all
// thresholds, maxDets[i] right-aligned in line i's "maxDets=" (COCOeval's own numbers, or a
// word such as "all").
std::vector<std::string> summaryLinesOf(const std::array<double, 12>& stats,
                                        const std::string& iouRange,
                                        const std::array<std::string, 12>& maxDets);

}  // namespace segscore
