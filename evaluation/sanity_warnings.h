// Warnings for inputs whose figures are not what they seem: a result in another coordinate
// system (regions off the page, a stated page size unlike the image's), regions that overlap
// others (which the pixel and block figures count once per pair), and a level that a side
// does not have. Never fatal by themselves (--strict makes every warning an error).
#pragma once

#include "evaluation/page_evaluation.h"
#include "regionfiles/region_file.h"
#include "regionfiles/region_format.h"
#include "regionfiles/region_level.h"

#include <opencv2/core.hpp>

#include <string>
#include <utility>
#include <vector>

namespace segscore {

// The names of the page size that a file of format states, for messages: "imageWidth x
// imageHeight" (PAGE), "Page WIDTH x HEIGHT" (ALTO), "ocr_page bbox" (hOCR), "width x height"
// (COCO); empty for another format.
std::string statedSizeNames(Format format);

// How each side's regions lie on the page, from its regions that have a class and points:
// their number, those that share ink with another of the side (overlapsAnother), and those
// whose outline lies wholly outside the page (its bounding box misses the page). Ground
// truth's first.
std::pair<SideLayout, SideLayout> sideLayouts(const ContourList& groundTruth,
                                              const ContourList& result, const InkPage& page);

// The warnings about evaluation's inputs, "<file>: ..." one line each, in this order: the
// result's stated page size unlike the image's (both sizes and their ratio), its regions
// wholly outside the page (their count), a side that has no such level as level (a contour
// label file at lines or words), and each side's regions that overlap others (their count).
std::vector<std::string> sanityWarnings(const EvaluationPaths& paths, cv::Size imageSize,
                                        const RegionFile& groundTruth, const RegionFile& result,
                                        RegionLevel level, const PageEvaluation& evaluation);

}  // namespace segscore
