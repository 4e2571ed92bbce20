#include "python/page_input.h"

#include "fileio/file_text.h"
#include "images/page_image.h"
#include "python/region_file.h"

#include <filesystem>
#include <stdexcept>

namespace segscore {

cv::Mat readImageFile(const std::string& path) {
  // Missing or not a regular file: what readPageImage refuses before reading, with its words.
  try {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) readPageImage(path);
    requireRegularFile(path);
  } catch (const std::runtime_error& e) {
    throw FileReadError(e.what());
  }
  return readPageImage(path);
}

namespace {

// The file's regions, or the regions in memory; unread receives a ground-truth file's
// passed-over elements.
const std::vector<GroundTruthRegion>& regionsOf(const RegionsInput& input, RegionFileRole role,
                                                GroundTruthPage& read) {
  if (input.path.empty()) return input.regions;
  read = readRegionFile(input.path, role);
  return read.regions;
}

}  // namespace

PageEvaluation evaluatePageInput(const PageInput& page) {
  const cv::Mat image =
      page.image.path.empty() ? page.image.pixels : readImageFile(page.image.path);
  GroundTruthPage gtFile, resultFile;
  const std::vector<GroundTruthRegion>& gt =
      regionsOf(page.groundTruth, RegionFileRole::kGroundTruth, gtFile);
  const std::vector<GroundTruthRegion>& result =
      regionsOf(page.result, RegionFileRole::kResult, resultFile);

  const ContourList contours = contoursOf(result);
  const LabelList labels = labelsOf(result);
  PageEvaluation evaluation;
  try {
    evaluation = evaluateRegions(image, gt, contours, labels);
  } catch (const cv::Exception& e) {
    const std::string name = page.image.path.empty() ? "image" : page.image.path;
    throw std::runtime_error(name + ": image library: " + e.err);
  }
  evaluation.unreadGroundTruthRegions = std::move(gtFile.unread);
  return evaluation;
}

}  // namespace segscore
