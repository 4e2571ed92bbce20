#include "evaluation/page_evaluation.h"

#include "evaluation/output_safety.h"
#include "evaluation/page_figures.h"
#include "evaluation/page_image.h"
#include "evaluation/scored_side.h"
#include "fileio/file_text.h"

#include "measures/page_ink.h"
#include "regionfiles/evaluation_report.h"

#include <filesystem>
#include <stdexcept>

std::string makeConvertedPath(std::string groundTruthPath) {
  return groundTruthPath + "_converted";
}

EvaluationPaths makeEvaluationPaths(std::string reportPath, std::string imagePath,
                                    std::string groundTruthPath, std::string resultPath,
                                    const std::string& convertedDir,
                                    const std::string& convertedName) {
  namespace fs = std::filesystem;
  EvaluationPaths paths;
  if (convertedDir.empty())
    paths.convertedGroundTruthPath = makeConvertedPath(groundTruthPath);
  else if (convertedName.empty())
    paths.convertedGroundTruthPath =
        makeConvertedPath((fs::path(convertedDir) / fs::path(groundTruthPath).filename()).string());
  else
    paths.convertedGroundTruthPath = (fs::path(convertedDir) / convertedName).string();
  paths.reportPath = std::move(reportPath);
  paths.imagePath = std::move(imagePath);
  paths.groundTruthPath = std::move(groundTruthPath);
  paths.resultPath = std::move(resultPath);
  return paths;
}

// Every region needs exactly one label, or labels would pair with the wrong regions.
void requireOneLabelPerRegion(const std::string& path, const LabelFileRegions& regions) {
  if (regions.contours.size() != regions.labels.size())
    throw std::runtime_error(path + ": " + std::to_string(regions.contours.size()) +
                             " regions but " + std::to_string(regions.labels.size()) +
                             " \"label\" elements; every region needs exactly one");
}

PageEvaluation evaluateRegions(const cv::Mat& image,
                               const std::vector<GroundTruthRegion>& groundTruth,
                               const ContourList& resultContours, const LabelList& resultLabels) {
  ContourList gtContours;
  LabelList gtLabels;
  gtContours.reserve(groundTruth.size());
  gtLabels.reserve(groundTruth.size());
  for (const auto& r : groundTruth) {
    gtContours.push_back(r.contour);
    gtLabels.push_back(r.label);
  }
  const InkPage page = makeInkPage(image);
  const ScoredSide gt = scoreSide(gtContours, gtLabels, page);
  const ScoredSide result = scoreSide(resultContours, resultLabels, page);
  const FigureDetails details = computeSummaryFigures(gt, result, image);

  PageEvaluation evaluation;
  evaluation.figures = details.figures;
  evaluation.groundTruth = accountGroundTruth(gtLabels, details, gt, result);
  for (std::size_t p = 0; p < groundTruth.size(); ++p) {
    evaluation.groundTruth[p].element = groundTruth[p].element;
    evaluation.groundTruth[p].id = groundTruth[p].id;
  }
  evaluation.result = accountResult(resultLabels, details, gt, result);
  return evaluation;
}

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

  const cv::Mat image = readPageImage(paths.imagePath);

  // The ground truth reaches the measures only through its converted form, written afresh
  // so that evaluating the same files twice gives the same figures. The measures read the
  // bytes this evaluation wrote, not the file: another run may replace the file meanwhile.
  GroundTruthPage gtPage = readGroundTruthPage(paths.groundTruthPath);
  std::string convertedText;
  {
    ContourList contours;
    LabelList labels;
    for (const auto& r : gtPage.regions) {
      contours.push_back(r.contour);
      labels.push_back(r.label);
    }
    convertedText = labelFileText(contours, labels);
  }
  writeFileAtomically(converted, convertedText);
  LabelFileRegions convertedRegions = parseLabelFile(convertedText, converted);
  requireOneLabelPerRegion(converted, convertedRegions);
  if (convertedRegions.contours.size() != gtPage.regions.size())
    throw std::runtime_error(converted + ": " + std::to_string(convertedRegions.contours.size()) +
                             " regions read back of " + std::to_string(gtPage.regions.size()) +
                             " written");
  for (std::size_t p = 0; p < gtPage.regions.size(); ++p) {
    gtPage.regions[p].contour = std::move(convertedRegions.contours[p]);
    gtPage.regions[p].label = convertedRegions.labels[p];
  }

  PageEvaluation evaluation;
  try {
    const LabelFileRegions result = readLabelFile(paths.resultPath);
    requireOneLabelPerRegion(paths.resultPath, result);
    evaluation = evaluateRegions(image, gtPage.regions, result.contours, result.labels);
  } catch (const cv::Exception& e) {
    throw std::runtime_error(paths.imagePath + ": image library: " + e.err);
  }
  evaluation.unreadGroundTruthRegions = std::move(gtPage.unread);

  if (!paths.reportPath.empty())
    writeEvaluationReport(paths.reportPath, paths.imagePath, converted, paths.resultPath,
                          evaluation.figures);
  return evaluation;
}
