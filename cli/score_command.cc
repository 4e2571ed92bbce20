#include "cli/score_command.h"

#include "evaluation/page_evaluation.h"
#include "evaluation/page_json.h"
#include "fileio/file_text.h"

#include "regionfiles/evaluation_report.h"
#include "regions/region_types.h"

#include <cmath>
#include <iostream>

namespace {

std::string number(double value) { return std::isnan(value) ? "nan" : formatReportNumber(value); }

std::string levelLine(const char* level, double precision, double recall, double accuracy,
                      double f1) {
  return std::string(level) + "  precision " + number(precision) + "  recall " + number(recall) +
         "  accuracy " + number(accuracy) + "  F1 " + number(f1) + "\n";
}

std::string regionLine(const char* side, const std::vector<RegionAccount>& accounts) {
  const int text = countScored(accounts, kTextLabel);
  const int nonText = countScored(accounts, kNonTextLabel);
  const int other = static_cast<int>(accounts.size()) - text - nonText;
  return std::string(side) + std::to_string(accounts.size()) + " regions: " + std::to_string(text) +
         " text and " + std::to_string(nonText) + " non-text scored, " + std::to_string(other) +
         " not scored\n";
}

// The page file's regions that no figure sees, so that a ground truth in another
// vocabulary (illustrations as GraphicRegion, text inside a TableRegion) does not go
// unnoticed. Empty when every region is read.
std::string unreadLine(const std::vector<std::pair<std::string, int>>& unread) {
  if (unread.empty()) return "";
  std::string line = "not read     ";
  for (std::size_t i = 0; i < unread.size(); ++i)
    line += (i ? ", " : "") + std::to_string(unread[i].second) + " " + unread[i].first;
  return line + " (only TextRegion and ImageRegion directly under Page are read)\n";
}

// The few figures a reader looks at first.
std::string readableSummary(const PageEvaluation& e) {
  const SummaryFigures& f = e.figures;
  return levelLine("pixel level", f.precisionPixel, f.recallPixel, f.AccuracyPixel, f.F1Pixel) +
         levelLine("block level", f.precisionBlock, f.recallBlock, f.AccuracyBlock, f.F1Block) +
         regionLine("ground truth ", e.groundTruth) + regionLine("result       ", e.result) +
         unreadLine(e.unreadGroundTruthRegions);
}

}  // namespace

int runScore(const ScoreOptions& options) {
  if (!options.convertedDir.empty()) makeFolder(options.convertedDir);
  const EvaluationPaths paths = makeEvaluationPaths(
      options.report, options.image, options.groundTruth, options.result, options.convertedDir);
  const PageEvaluation evaluation = evaluatePage(paths);
  if (options.json == "-") {
    std::cout << pageEvaluationJson(paths, evaluation);
    return 0;
  }
  if (!options.json.empty())
    writeFileAtomically(options.json, pageEvaluationJson(paths, evaluation));
  std::cout << readableSummary(evaluation);
  return 0;
}
