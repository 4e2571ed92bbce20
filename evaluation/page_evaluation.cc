#include "evaluation/page_evaluation.h"

#include "evaluation/scored_side.h"
#include "evaluation/page_figures.h"
#include "measures/page_ink.h"
#include "regionfiles/evaluation_report.h"
#include "regionfiles/label_file.h"
#include "regionfiles/page_reader.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace fs = std::filesystem;

std::string makeConvertedPath(std::string groundTruthPath) {
  return groundTruthPath + "_converted";
}

namespace {

// True when a and b name the same file, existing or not.
bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  const fs::path pa = fs::weakly_canonical(fs::absolute(a, ec), ec);
  const fs::path pb = fs::weakly_canonical(fs::absolute(b, ec), ec);
  return !ec && pa == pb;
}

// Refuses to write `written` over one of the evaluation's inputs: a mistyped answer must
// not destroy a ground truth, an image or a result.
void refuseOverwrite(const std::string& what, const std::string& written,
                     const std::vector<std::pair<const char*, std::string>>& inputs) {
  for (const auto& [name, path] : inputs)
    if (sameFile(written, path))
      throw std::runtime_error(written + ": the " + what + " would overwrite the " + name);
}

cv::Mat readPage(const std::string& imagePath) {
  std::error_code ec;
  if (!fs::exists(imagePath, ec)) throw std::runtime_error(imagePath + ": no such file");
  cv::Mat image;
  try {
    image = cv::imread(imagePath, cv::IMREAD_COLOR);
  } catch (const cv::Exception& e) {
    throw std::runtime_error(imagePath + ": image library: " + e.err);
  }
  if (image.empty())
    throw std::runtime_error(imagePath + ": not an image that can be read, or it has no pixels");
  return image;
}

// Every region needs exactly one label, or labels would pair with the wrong regions.
void requireOneLabelPerRegion(const std::string& path, const ContourList& contours,
                              const LabelList& labels) {
  if (contours.size() != labels.size())
    throw std::runtime_error(path + ": " + std::to_string(contours.size()) + " regions but " +
                             std::to_string(labels.size()) +
                             " \"label\" elements; every region needs exactly one");
}

const char* unscoredStatus(const Contour& contour, const cv::Size& page) {
  const double limit = static_cast<double>(page.height) * page.width * MaxRegionAreaFraction;
  return !contour.empty() && cv::contourArea(contour, false) > limit ? "oversized" : "no ink";
}

// For every file position, its index among the scored regions of its class, or -1.
std::vector<int> indexByPosition(std::size_t count, const std::vector<int>& positions) {
  std::vector<int> index(count, -1);
  for (std::size_t k = 0; k < positions.size(); ++k) index[positions[k]] = static_cast<int>(k);
  return index;
}

struct ClassView {
  const ClassMeasures* measures;
  const std::vector<int>* gtPositions;
  const std::vector<int>* resultPositions;
  const RegionPixels* gtPixels;
  const RegionPixels* resultPixels;
};

ClassView classView(int label, const FigureDetails& d, const ScoredSide& gt,
                    const ScoredSide& result) {
  if (label == kTextLabel)
    return {&d.text, &gt.textPositions, &result.textPositions, &gt.textPixels, &result.textPixels};
  return {&d.nonText, &gt.nonTextPositions, &result.nonTextPositions, &gt.nonTextPixels,
          &result.nonTextPixels};
}

std::vector<RegionAccount> accountGroundTruth(const std::vector<GroundTruthRegion>& regions,
                                              const FigureDetails& d, const ScoredSide& gt,
                                              const ScoredSide& result, const cv::Size& page) {
  const auto textIndex = indexByPosition(regions.size(), gt.textPositions);
  const auto nonTextIndex = indexByPosition(regions.size(), gt.nonTextPositions);
  std::vector<RegionAccount> accounts;
  for (std::size_t p = 0; p < regions.size(); ++p) {
    RegionAccount a;
    a.position = static_cast<int>(p) + 1;
    a.element = regions[p].element;
    a.id = regions[p].id;
    a.label = regions[p].label;
    const int k = a.label == kTextLabel ? textIndex[p] : nonTextIndex[p];
    if (k < 0) {
      a.status = unscoredStatus(regions[p].contour, page);
    } else {
      const ClassView v = classView(a.label, d, gt, result);
      a.status = "scored";
      a.ink = static_cast<int>((*v.gtPixels)[k].size());
      a.coverage = v.measures->coverage[k];
      const auto& row = v.measures->overlaps[k];
      for (std::size_t j = 0; j < row.size(); ++j)
        if (row[j] > 0) a.overlaps.push_back({(*v.resultPositions)[j] + 1, row[j]});
    }
    accounts.push_back(a);
  }
  return accounts;
}

std::vector<RegionAccount> accountResult(const ContourList& contours, const LabelList& labels,
                                         const FigureDetails& d, const ScoredSide& gt,
                                         const ScoredSide& result, const cv::Size& page) {
  const auto textIndex = indexByPosition(contours.size(), result.textPositions);
  const auto nonTextIndex = indexByPosition(contours.size(), result.nonTextPositions);
  std::vector<RegionAccount> accounts;
  for (std::size_t p = 0; p < contours.size(); ++p) {
    RegionAccount a;
    a.position = static_cast<int>(p) + 1;
    a.label = labels[p];
    if (a.label != kTextLabel && a.label != kNonTextLabel) {
      a.status = "unlabelled";
    } else if (const int k = a.label == kTextLabel ? textIndex[p] : nonTextIndex[p]; k < 0) {
      a.status = unscoredStatus(contours[p], page);
    } else {
      const ClassView v = classView(a.label, d, gt, result);
      a.status = "scored";
      a.ink = static_cast<int>((*v.resultPixels)[k].size());
      for (std::size_t i = 0; i < v.measures->overlaps.size(); ++i)
        if (const int shared = v.measures->overlaps[i][k]; shared > 0)
          a.overlaps.push_back({(*v.gtPositions)[i] + 1, shared});
      a.falseAlarm = v.measures->resultOverlapCounts[k] == 0;
    }
    accounts.push_back(a);
  }
  return accounts;
}

}  // namespace

PageEvaluation evaluatePage(const EvaluationPaths& paths) {
  const std::string& converted = paths.convertedGroundTruthPath;
  refuseOverwrite("converted ground truth", converted,
                  {{"image", paths.imagePath},
                   {"ground truth", paths.groundTruthPath},
                   {"result", paths.resultPath}});
  if (!paths.reportPath.empty())
    refuseOverwrite("report", paths.reportPath,
                    {{"image", paths.imagePath},
                     {"ground truth", paths.groundTruthPath},
                     {"converted ground truth", converted},
                     {"result", paths.resultPath}});

  const cv::Mat image = readPage(paths.imagePath);

  // The ground truth reaches the measures only through the converted file, written afresh
  // so that evaluating the same files twice gives the same figures.
  const std::vector<GroundTruthRegion> gtRegions = readGroundTruthRegions(paths.groundTruthPath);
  ContourList gtContours;
  LabelList gtLabels;
  for (const auto& r : gtRegions) {
    gtContours.push_back(r.contour);
    gtLabels.push_back(r.label);
  }
  writeLabelFile(gtContours, gtLabels, converted);
  const ContourList convertedContours = readLabelFileContours(converted);
  const LabelList convertedLabels = readLabelFileLabels(converted);
  requireOneLabelPerRegion(converted, convertedContours, convertedLabels);

  PageEvaluation evaluation;
  evaluation.unreadGroundTruthRegions = readUnreadRegionElements(paths.groundTruthPath);
  try {
    const InkPage page = makeInkPage(image);
    const ScoredSide gt = scoreSide(convertedContours, convertedLabels, page);
    const ContourList resultContours = readLabelFileContours(paths.resultPath);
    const LabelList resultLabels = readLabelFileLabels(paths.resultPath);
    requireOneLabelPerRegion(paths.resultPath, resultContours, resultLabels);
    const ScoredSide result = scoreSide(resultContours, resultLabels, page);

    const FigureDetails details = computeSummaryFigures(gt, result, image);
    evaluation.figures = details.figures;
    evaluation.groundTruth = accountGroundTruth(gtRegions, details, gt, result, page.size);
    evaluation.result = accountResult(resultContours, resultLabels, details, gt, result, page.size);
  } catch (const cv::Exception& e) {
    throw std::runtime_error(paths.imagePath + ": image library: " + e.err);
  }

  if (!paths.reportPath.empty())
    writeEvaluationReport(paths.reportPath, paths.imagePath, converted, paths.resultPath,
                          evaluation.figures);
  return evaluation;
}

void evaluate(std::string reportPath, std::string imagePath, std::string groundTruthPath,
              std::string resultPath) {
  std::cout << "processing..." << std::endl;
  EvaluationPaths paths;
  paths.convertedGroundTruthPath = makeConvertedPath(groundTruthPath);
  paths.reportPath = std::move(reportPath);
  paths.imagePath = std::move(imagePath);
  paths.groundTruthPath = std::move(groundTruthPath);
  paths.resultPath = std::move(resultPath);
  evaluatePage(paths);
  std::cout << "done." << std::endl;
}
