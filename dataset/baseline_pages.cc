#include "dataset/baseline_pages.h"

#include "dataset/baseline_html.h"
#include "fileio/file_text.h"
#include "images/page_image.h"
#include "outputs/page_overlay.h"

#include <opencv2/imgproc.hpp>

#include <filesystem>

namespace segscore {

namespace fs = std::filesystem;

void evaluateBaselinePage(const PageEntry& page, PageRow& row, const BatchSettings& settings,
                          const std::string& previousPage, const std::string& nextPage) {
  const BaselineEvaluation evaluation =
      evaluateBaselines(page.groundTruthPath, page.resultPath, *settings.baselines);
  row.baselines = totalsOf(evaluation);
  row.warnings = evaluation.warnings;
  if (!settings.html) return;
  BaselinePageReport report;
  report.row = &row;
  report.evaluation = &evaluation;
  report.previousPage = previousPage;
  report.nextPage = nextPage;
  report.datasetReport = settings.datasetReport;
  report.pageSize = baselinePageSize(evaluation);
  const fs::path out(settings.outDir);
  const std::string stem = fs::path(row.htmlPage).stem().string();
  // The image, when the page has one, scaled to the overlays' width beside the page; the
  // baselines need none, so a page without its image is drawn on a blank page.
  std::error_code ignored;
  if (!page.imagePath.empty() && fs::exists(page.imagePath, ignored)) {
    const PageImage image = readPageImage(page.imagePath);
    report.pageSize = image.pixels.size();
    cv::Mat picture = image.pixels;
    if (picture.cols > settings.overlayWidth) {
      report.scale = static_cast<double>(settings.overlayWidth) / picture.cols;
      cv::resize(image.pixels, picture, cv::Size(), report.scale, report.scale, cv::INTER_AREA);
    }
    report.pictureFile = stem + ".png";
    writeOverlayPng((out / report.pictureFile).string(), picture);
  }
  writeFileAtomically((out / row.htmlPage).string(), baselinePageHtml(report));
}

std::string failedBaselinePageHtml(const PageRow& row, const BatchSettings& settings,
                                   const std::string& previousPage, const std::string& nextPage) {
  BaselinePageReport report;
  report.row = &row;
  report.previousPage = previousPage;
  report.nextPage = nextPage;
  report.datasetReport = settings.datasetReport;
  return baselinePageHtml(report);
}

}  // namespace segscore
