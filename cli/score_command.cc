#include "cli/score_command.h"

#include "cli/ap_summary_block.h"
#include "cli/baseline_score.h"
#include "cli/error_lines.h"
#include "cli/summary_lines.h"
#include "cli/usage_error.h"
#include "dataset/memory_budget.h"
#include "evaluation/ap_summary.h"
#include "evaluation/error_text.h"
#include "evaluation/page_evaluation.h"
#include "fileio/file_text.h"
#include "fileio/output_safety.h"
#include "images/page_image.h"
#include "images/picture_files.h"
#include "outputs/page_json.h"
#include "outputs/page_overlay.h"
#include "regionfiles/evaluation_report.h"
#include "regionfiles/unread_reasons.h"
#include "regions/region_types.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>

namespace segscore {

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
  return std::string(side) + std::to_string(accounts.size()) +
         (accounts.size() == 1 ? " region: " : " regions: ") + std::to_string(text) + " text and " +
         std::to_string(nonText) + " non-text scored, " + std::to_string(other) + " not scored\n";
}

// A file's regions that no figure sees, a line for each reason, so that a ground truth in
// another vocabulary (illustrations as GraphicRegion, text inside a TableRegion) does not go
// unnoticed; each line ends with the option that would read them. Empty when every region
// is read.
std::string unreadLines(const std::string& side, const std::vector<UnreadGroup>& groups) {
  std::string lines;
  for (const UnreadGroup& group : groups)
    lines += "not read     " + side + terminalText(describeUnreadGroup(group)) + "\n";
  return lines;
}

std::string inkLine(const char* name, const InkClassFigures& c) {
  return std::string(name) + "F1 " + number(c.F1) + "  recall " + number(c.recall) +
         "  precision " + number(c.precision) + "  IoU " + number(c.IoU) + "\n";
}

// A side's regions by match status, in the order statuses are decided, those of no region
// left out: "1 missed, 2 merged, 2 matched".
std::string statusCounts(const StatusTally* tallies, const MatchStatus* statuses,
                         std::size_t count) {
  std::string text;
  for (std::size_t s = 0; s < count; ++s) {
    const std::int64_t n = tallies[static_cast<int>(statuses[s])].count;
    if (n == 0) continue;
    std::string name = matchStatusName(statuses[s]);
    // The result's statuses are nouns: "2 merges", "2 split parts", "2 false detections".
    const bool noun = statuses[s] == MatchStatus::kMerge ||
                      statuses[s] == MatchStatus::kSplitPart ||
                      statuses[s] == MatchStatus::kFalseDetection;
    if (noun && n != 1) name += "s";
    text += (text.empty() ? "" : ", ") + std::to_string(n) + " " + name;
  }
  return text.empty() ? "none" : text;
}

// Which regions the result found, merged, split or missed, then how much ink it found: the
// lines read first, led by the regions' headline.
std::string matchingSummary(const PageEvaluation& e) {
  const RegionMatching& m = e.matching;
  return regionHeadline(m) + "             recall " + number(m.recall) + "  precision " +
         number(m.precision) + "  mean IoU " + number(m.meanIoU) + "\n" + "  of " +
         std::to_string(m.groundTruthRegions) + " ground-truth regions: " +
         statusCounts(m.groundTruth, kGroundTruthStatuses, std::size(kGroundTruthStatuses)) + "\n" +
         "  of " + std::to_string(m.resultRegions) +
         " result regions: " + statusCounts(m.result, kResultStatuses, std::size(kResultStatuses)) +
         "\n" + inkLine("ink text     ", e.ink.text) + inkLine("ink non-text ", e.ink.nonText);
}

// Whether the result reads the page in the ground truth's order; empty for a ground truth
// without an order, which has no such figures.
std::string readingOrderLine(const PageEvaluation& e) {
  if (e.groundTruthOrder.source == OrderSource::kNone) return "";
  const auto figure = [](const std::optional<double>& value) {
    return number(value ? *value : std::nan(""));
  };
  const ReadingOrderFigures& o = e.readingOrder;
  return "reading order  agreement " + figure(o.agreement) + "  tau " + figure(o.tau) + "  kept " +
         figure(o.kept) + "\n";
}

// The few figures a reader looks at first; names from the files as terminalText shows them.
std::string readableSummary(const PageEvaluation& e, const ClassRules& rules) {
  const SummaryFigures& f = e.figures;
  return matchingSummary(e) + readingOrderLine(e) +
         levelLine("pixel level", f.precisionPixel, f.recallPixel, f.AccuracyPixel, f.F1Pixel) +
         levelLine("block level", f.precisionBlock, f.recallBlock, f.AccuracyBlock, f.F1Block) +
         regionLine("ground truth ", e.groundTruth) + regionLine("result       ", e.result) +
         unreadLines("", groupUnread(e.unreadGroundTruthRegions, e.groundTruthFormat, rules)) +
         unreadLines("in the result: ", groupUnread(e.unreadResultRegions, e.resultFormat, rules)) +
         (rules.given ? "classes      " + describeClassRules(rules) + "\n" : "") +
         (e.level != RegionLevel::kRegions
              ? "level        " + std::string(levelName(e.level)) + "\n"
              : "");
}

// The converted ground truth goes only where the user's outputs go: into --converted-dir, or
// beside a report written to a file; otherwise it stays in memory, so that a shared or
// read-only ground-truth folder gets no file.
EvaluationPaths scorePaths(const ScoreOptions& options) {
  namespace fs = std::filesystem;
  const bool reportFile = !options.report.empty() && options.report != "-";
  EvaluationPaths paths =
      makeEvaluationPaths(reportFile ? options.report : "", options.image, options.groundTruth,
                          options.result, options.convertedDir);
  if (options.convertedDir.empty())
    paths.convertedGroundTruthPath =
        reportFile ? makeConvertedPath((fs::path(options.report).parent_path() /
                                        fs::path(options.groundTruth).filename())
                                           .string())
                   : "";
  if (!options.convertedDir.empty())
    paths.convertedAskedBy = "--converted-dir " + options.convertedDir;
  else if (reportFile)
    paths.convertedAskedBy = "the location of --report " + options.report;
  return paths;
}

// score --cocoeval: COCOeval's figures of the two COCO files, of one image with --coco-image.
int runScoreCocoEval(const ScoreOptions& options) {
  if (!options.image.empty() || !options.report.empty() || !options.overlay.empty() ||
      !options.convertedDir.empty())
    throw UsageError(
        "--cocoeval reads --gt and --result alone (and --coco-image, an image id): no --image, "
        "--report, --overlay or --converted-dir");
  const CocoEvalParams params = cocoEvalParams(options.cocoeval);
  std::int64_t image = 0;
  CocoEvalRun run;
  if (!options.reading.cocoImage.empty()) {
    const std::string& id = options.reading.cocoImage;
    char* end = nullptr;
    image = std::strtoll(id.c_str(), &end, 10);
    if (end != id.c_str() + id.size())
      throw UsageError("--coco-image: \"" + id + "\" is no image id (--cocoeval takes an id)");
    run.onlyImage = &image;
  }
  run.groundTruth = options.groundTruth;
  run.results = options.result;
  run.json = options.json;
  run.strict = options.reading.strict;
  if (!run.json.empty() && run.json != "-")
    refuseOutputCollisions({{run.groundTruth, "ground truth"}, {run.results, "result"}},
                           {{run.json, "JSON"}});
  return runCocoEval(run, params);
}

// Evaluates the page and writes what options ask for; returns the exit status.
int scoreAndWrite(const ScoreOptions& options, const EvaluationPaths& paths,
                  const EvaluationOptions& reading,
                  const std::optional<PictureFormat>& overlayFormat);

// An output asked for in a folder that does not exist is refused before anything is read or
// written, naming that output, rather than failing on the first file written there.
void refuseMissingFolders(const std::vector<RunFile>& outputs, const EvaluationPaths& paths) {
  namespace fs = std::filesystem;
  for (const RunFile& output : outputs) {
    // It goes into --converted-dir, which is made, or beside the report, which is checked.
    if (output.path == paths.convertedGroundTruthPath) continue;
    const fs::path folder = fs::path(output.path).parent_path();
    std::error_code error;
    if (!folder.empty() && !fs::is_directory(folder, error))
      throw std::runtime_error(output.path + ": cannot save the " + output.role + ": no folder \"" +
                               folder.string() + "\"");
  }
}

}  // namespace

int runScore(const ScoreOptions& options) {
  if (!options.cocoeval.type.empty()) return runScoreCocoEval(options);
  refuseCocoEvalOptions(options.cocoeval);
  if (options.reading.level == "baselines") return runBaselineScore(options);
  const bool reportToStdout = options.report == "-";
  const bool jsonToStdout = options.json == "-";
  if (reportToStdout && jsonToStdout)
    throw UsageError(
        "--report - and --json - would both write on standard output; give one a file");
  EvaluationOptions reading = makeEvaluationOptions(options.reading);
  if (options.maxPixels > 0) setMaxPagePixels(options.maxPixels);
  setMaxInputFileBytes(static_cast<std::size_t>(asUsageError(
      [&] { return maxInputBytesFrom(options.reading.maxInputSize, memoryBudgetFrom("")); })));
  if (!options.convertedDir.empty()) makeFolder(options.convertedDir);
  const EvaluationPaths paths = scorePaths(options);

  // Every file this run writes is checked against every file it reads and against each
  // other before anything is written.
  std::vector<RunFile> outputs = evaluationOutputs(paths);
  if (!options.json.empty() && !jsonToStdout) outputs.push_back({options.json, "JSON", ""});
  if (!options.overlay.empty()) outputs.push_back({options.overlay, "overlay", ""});
  std::vector<RunFile> inputs = evaluationInputs(paths);
  for (RunFile& input : readingInputs(options.reading)) inputs.push_back(std::move(input));
  // An output over an input is a command that cannot run as given (exit status 2).
  asUsageError([&] { refuseOutputCollisions(inputs, outputs); });
  refuseMissingFolders(outputs, paths);
  reading.outputsChecked = true;
  const std::optional<PictureFormat> overlayFormat = pictureFormatOf(options.overlay);
  if (!options.overlay.empty() && !overlayFormat)
    throw UsageError(options.overlay + ": the overlay is written as " + pictureFormatsWritten() +
                     ": give a name that ends so");

  try {
    return scoreAndWrite(options, paths, reading, overlayFormat);
  } catch (const std::bad_alloc& e) {
    throw std::runtime_error(paths.imagePath + ": " + describeError(e));
  }
}

namespace {

int scoreAndWrite(const ScoreOptions& options, const EvaluationPaths& paths,
                  const EvaluationOptions& reading,
                  const std::optional<PictureFormat>& overlayFormat) {
  const bool reportToStdout = options.report == "-";
  const bool jsonToStdout = options.json == "-";
  EvaluationSides sides;
  const PageEvaluation evaluation =
      evaluatePage(paths, reading, options.overlay.empty() ? nullptr : &sides);
  for (const std::string& warning : evaluation.warnings) printWarningLine(warning);
  // Each output is tried though another could not be saved (a full disk), and each that
  // could not is named, a line each.
  std::vector<std::string> unsaved;
  const auto save = [&unsaved](const std::function<void()>& write) {
    try {
      write();
    } catch (const std::runtime_error& e) {
      unsaved.push_back(e.what());
    }
  };
  if (!options.overlay.empty()) {
    OverlayOptions overlayOptions;
    overlayOptions.maxWidth = options.overlayWidth;
    save([&] {
      writeOverlay(options.overlay, drawPageOverlay(sides, evaluation, overlayOptions).picture,
                   *overlayFormat);
    });
  }
  if (reportToStdout) {
    std::cout << evaluationReportText(paths.imagePath, reportedGroundTruth(paths), paths.resultPath,
                                      evaluation.figures);
  } else if (jsonToStdout) {
    writePageEvaluationJson(paths, evaluation, [](std::string_view piece) { std::cout << piece; });
  }
  if (!options.json.empty() && !jsonToStdout)
    save([&] {
      writeFileAtomically(options.json, ContentWriter([&](const ContentSink& sink) {
                            writePageEvaluationJson(paths, evaluation, sink);
                          }));
    });
  if (!unsaved.empty()) {
    for (const std::string& failure : unsaved) printErrorLine(failure);
    return 1;
  }
  std::optional<KindAPSummaries> perKind;
  if (options.perKind) perKind = pageAPSummaryByKind(evaluation.averagePrecision);
  if (!reportToStdout && !jsonToStdout)
    std::cout << readableSummary(evaluation, reading.rules)
              << apSummaryBlock(evaluation.averagePrecision,
                                pageAPSummary(evaluation.averagePrecision),
                                perKind ? &*perKind : nullptr);
  return 0;
}

}  // namespace

}  // namespace segscore
