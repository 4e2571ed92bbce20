// The options of one evaluation and the rules their values hold. The command line and the
// Python package check what their callers give with these rules, each wording the fault in
// its own way (an option's flag and text, a keyword argument and its repr).
#pragma once

#include "evaluation/average_precision.h"
#include "evaluation/match_figures.h"
#include "evaluation/scored_side.h"
#include "regionfiles/class_rules.h"
#include "regionfiles/coco_file.h"
#include "regionfiles/region_level.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace segscore {

// Region matching's link threshold T holds 0 < T <= 1 (NaN does not).
bool isMatchThreshold(double threshold);
// The most pairs of regions whose boxes meet that a page may have: at least 1.
bool isMaxSharedPairs(std::int64_t pairs);

// The options whose values have rules, for naming the one that breaks its rule.
enum class EvaluationOption { kMatchThreshold, kMaxSharedPairs, kLevel, kArea };

// What the option's rule expects, in words: "a number above 0 and at most 1", "a whole number
// of at least 1", "\"regions\", \"lines\" or \"words\"", "\"ink\" or \"outline\"".
const char* expectedValue(EvaluationOption option);

// An option's value that breaks its rule; what() says which and what it expects.
class OptionError : public std::invalid_argument {
 public:
  explicit OptionError(EvaluationOption option);
  EvaluationOption option;
};

// How a page is matched and measured, as a caller gives it before it is checked: the
// numbers, and the level and the area by name.
struct MeasuringChoices {
  double matchThreshold = kDefaultMatchThreshold;
  std::int64_t maxSharedPairs = kDefaultMaxSharedPairs;
  std::string level = "regions";  // "regions", "lines" or "words"
  std::string area = "ink";       // "ink" or "outline"
};

// How an evaluation reads its two files.
struct EvaluationOptions {
  ClassRules rules = defaultClassRules();     // the kinds of region each side reads
  RegionLevel level = RegionLevel::kRegions;  // what both sides' regions are: blocks, lines, words
  std::string cocoImage;  // the image of a COCO file (--coco-image); empty: its only image
  // A COCO file's image by its "id" alone (a batch's page of a COCO dataset), before cocoImage.
  std::optional<std::int64_t> cocoImageId;
  // The COCO files of the ground truth and of the result, parsed once for all the pages of a
  // batch (regionfiles/coco_file.h): each is read instead of the file at its path.
  std::shared_ptr<const CocoFile> cocoGroundTruthFile, cocoResultFile;
  double dotsPerInch = 0;  // the page's resolution for ALTO in mm10 or inch1200; 0: unknown
  // A warning fails the evaluation: a reader's or meaningfulnessWarnings' before anything is
  // written, sanityWarnings' (which need the page measured) before the report.
  bool strict = false;
  // The caller has held every output of its run against every input already
  // (refuseOutputCollisions over evaluationInputs and evaluationOutputs, or more).
  bool outputsChecked = false;
  // Region matching's link threshold T (region_matching.h): 0 < T <= 1.
  double matchThreshold = kDefaultMatchThreshold;
  // The most pairs of regions whose boxes meet that a page may have (scorePage).
  std::int64_t maxSharedPairs = kDefaultMaxSharedPairs;
  // What average precision measures IoU on (--area).
  APArea apArea = APArea::kInk;
  // A ground truth without a ReadingOrder is read in its file order (--reading-order file);
  // otherwise it has no order and the page no reading-order figures.
  bool groundTruthFileOrder = false;

  // Throws OptionError for the first of matchThreshold and maxSharedPairs that breaks its
  // rule (isMatchThreshold, isMaxSharedPairs).
  void validate() const;
  // Sets matchThreshold, maxSharedPairs, level and apArea from choices, level and area by
  // name (parseLevel, apAreaFromName). Throws OptionError naming the first of them, in that
  // order, that breaks its rule; the options are then unchanged.
  void choose(const MeasuringChoices& choices);
};

}  // namespace segscore
