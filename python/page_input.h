// One page's inputs as the Python module hands them to the engine: each of the image, the
// ground truth and the result either a file to read or already in memory. Converted from
// Python objects before the interpreter is released, so that evaluating needs no Python.
#pragma once

#include "evaluation/page_evaluation.h"
#include "regionfiles/file_regions.h"

#include <opencv2/core.hpp>

#include <functional>
#include <string>
#include <vector>

namespace segscore {

struct ImageInput {
  std::string path;  // non-empty: read the file; empty: use pixels
  cv::Mat pixels;    // 8-bit BGR or grey; may borrow the caller's buffer
};

struct RegionsInput {
  std::string path;             // non-empty: read the file; empty: use regions
  std::vector<Region> regions;  // result regions leave element and id empty
};

struct PageInput {
  ImageInput image;
  RegionsInput groundTruth, result;
  // The page's resolution for ALTO files in mm10 or inch1200 (dpi=, as --dpi); 0: the one the
  // image file records (an array records none).
  double dotsPerInch = 0;
  // The image of a COCO file (coco_image=, as --coco-image); empty: the file's only image.
  std::string cocoImage;
};

// The resolution that reads an ALTO file in mm10 or inch1200 for read_page and score: dpi when
// it is above 0, else the one the image file at imagePath records; throws std::runtime_error
// "<image>: records no resolution (give one with dpi=)", or without an image file "no image
// gives it (give one with dpi=)".
std::function<double()> pythonDotsPerInch(double dpi, const std::string& imagePath);

// Evaluates the page as evaluatePage does, files read in the same order (image, ground
// truth, result) so that a page with several faults fails with the same message; no file
// is written. A ground-truth file's passed-over region elements are in
// unreadGroundTruthRegions; its warnings are the command line's (the image's, the files',
// meaningfulnessWarnings and sanityWarnings, "image", "ground_truth" or "result" naming a side
// given in memory). Throws FileReadError for a file that cannot be read and std::exception
// with the command line's message for any other failure.
// The files are read at options.level with options.rules; regions in memory are taken as they
// are. The page is matched and measured by options (evaluateRegions); their other fields are
// not used.
PageEvaluation evaluatePageInput(const PageInput& page, const EvaluationOptions& options = {});

}  // namespace segscore
