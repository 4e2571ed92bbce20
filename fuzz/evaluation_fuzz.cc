// The whole evaluation of a small page: the ground truth and the result read from one
// input, split at its first NUL byte (PAGE text before it, a contour label file after it),
// and scored on a fixed 64 x 64 page, then its JSON.
//
// Inputs with a vertex beyond +-65536 are read but not scored: the time to paint a region
// grows with its extent, and a far-off vertex makes one execution take seconds, which the
// fuzzer would report as a hang. The readers' targets take such vertices.

#include "evaluation/page_evaluation.h"
#include "fuzz/fuzz_support.h"
#include "outputs/page_json.h"
#include "regionfiles/label_file.h"
#include "regionfiles/page_reader.h"

#include <opencv2/imgproc.hpp>

#include <cstdlib>

using namespace segscore;

namespace {

constexpr int kCoordinateBound = 65536;

// A page with text-like stripes, a dark block and pale paper, so that regions hold ink.
cv::Mat makeFuzzPage() {
  cv::Mat page(64, 64, CV_8UC3, cv::Scalar(235, 235, 235));
  for (int y = 4; y < 30; y += 4) cv::line(page, {4, y}, {40, y}, cv::Scalar(20, 20, 20), 1);
  cv::rectangle(page, {44, 36}, {60, 60}, cv::Scalar(40, 40, 40), cv::FILLED);
  return page;
}

bool withinBound(const Contour& contour) {
  for (const Polygon& part : contour.parts)
    for (const cv::Point& p : part)
      if (std::abs(static_cast<long long>(p.x)) > kCoordinateBound ||
          std::abs(static_cast<long long>(p.y)) > kCoordinateBound)
        return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const cv::Mat page = makeFuzzPage();
  const std::string text = fuzzText(data, size);
  const std::size_t split = text.find('\0');
  if (split == std::string::npos) return 0;
  const std::string gtName = "gt/fuzz.xml", resultName = "result/fuzz.xml";
  RegionFile gt;
  LabelFileRegions result;
  int filesRead = 0;
  readOrRefuse(gtName, [&] {
    gt = parsePageFile(text.substr(0, split), gtName);
    ++filesRead;
  });
  readOrRefuse(resultName, [&] {
    result = parseLabelFile(text.substr(split + 1), resultName);
    ++filesRead;
  });
  // evaluatePage refuses a result whose regions and labels differ in number.
  if (filesRead < 2 || result.contours.size() != result.labels.size()) return 0;
  for (const Region& region : gt.regions)
    if (!withinBound(region.contour)) return 0;
  for (const Contour& contour : result.contours)
    if (!withinBound(contour)) return 0;

  PageEvaluation evaluation;
  try {
    evaluation = evaluateRegions(page, gt.regions, regionsOf(result.contours, result.labels));
  } catch (const std::exception& e) {
    // The files read; the page is fixed and sound: nothing may fail from here on.
    fuzzFinding(std::string("the evaluation of files that read failed: ") + e.what());
  }
  fuzzCheck(evaluation.groundTruth.size() == gt.regions.size() &&
                evaluation.result.size() == result.contours.size(),
            "the accounts do not hold one entry per region");
  EvaluationPaths paths = makeEvaluationPaths("", "fuzz.png", gtName, resultName);
  pageEvaluationJson(paths, evaluation);
  return 0;
}
