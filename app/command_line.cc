/*
 * Parses the segscore command line and runs one of three commands: score for one page, batch for a
 * list or for matched folders, merge for the summaries of shards. The parser fills one options
 * struct per command, and the run function of the chosen command checks what the parser cannot,
 * builds the settings and calls the evaluation. Batch and merge both end in writeSummaries, so
 * their output files and exit status follow the same rules. Functions report trouble by throwing;
 * runCommandLine turns a UsageError into status 2 and other standard exceptions into status 1,
 * each as a line on standard error.
 */
#include "app/command_line.h"

#include "app/batch_run.h"
#include "app/dataset_summary.h"
#include "app/error_text.h"
#include "app/evaluation.h"
#include "app/page_json.h"
#include "app/page_list.h"
#include "regionfiles/evaluation_report.h"
#include "regionfiles/xml_file.h"
#include "regions/region_types.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The exit statuses callers can test. kFailed also covers a batch or merge that wrote its
// summaries but holds at least one failed page.
constexpr int kSuccess = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// The command cannot run as given: exit status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The arguments of score. An empty string means the option was not given, which runScore relies on
// for json and convertedDir.
struct ScoreOptions {
  std::string image, groundTruth, result, report, json, convertedDir;
};

// The arguments of batch. The pages come either from list or from images, groundTruth and results
// together; runBatch enforces this, not the parser.
struct BatchOptions {
  std::string list, images, groundTruth, results, out, convertedDir, shard;
  bool convertedBesideGroundTruth = false;
  // 0 means not given: atLeastOne refuses a typed 0, so runBatch can read it as a request for the
  // default.
  int jobs = 0;
};

// The arguments of merge. The order of summaries is kept, because mergeSummaries receives the
// paths beside the parsed shards.
struct MergeOptions {
  std::vector<std::string> summaries;
  std::string out;
};

// Wraps the message in an exception so that it passes through the same errorLine as the errors
// caught in runCommandLine.
void printError(const std::string& message) {
  std::cerr << errorLine(std::runtime_error(message)) << '\n';
}

// Makes dir and its missing parents; a folder that already exists is no error. The failure is a
// plain runtime_error, so it ends with status 1 and not as a usage error.
void makeFolder(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  // ec alone is not relied on: the path must also turn out to be a folder. The system's reason is
  // added only when there is one.
  if (ec || !fs::is_directory(dir))
    throw std::runtime_error(dir + ": cannot make the folder" + (ec ? ": " + ec.message() : ""));
}

// Returns the bytes unchanged, as the stream is binary. A file that cannot be opened counts as a
// usage error, since its path came from the command line.
std::string readText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw UsageError(path + ": cannot read the file");
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// NaN is handled first, so it prints as "nan" whatever its sign bit; other values get the report's
// own format.
std::string number(double value) { return std::isnan(value) ? "nan" : formatReportNumber(value); }

std::string levelLine(const char* level, double precision, double recall, double accuracy,
                      double f1) {
  return std::string(level) + "  precision " + number(precision) + "  recall " + number(recall) +
         "  accuracy " + number(accuracy) + "  F1 " + number(f1) + "\n";
}

// Counts one side's regions by what became of them. With 5 accounts, 2 scored as text and 1 scored
// under another label, the line reads 5 regions, 2 text, 1 non-text and 2 not scored.
std::string regionLine(const char* side, const std::vector<RegionAccount>& accounts) {
  int text = 0, nonText = 0;
  for (const auto& a : accounts)
    if (a.status == "scored") (a.label == kTextLabel ? text : nonText) += 1;
  // Taken as the remainder, so the three counts add up to the total whatever other status values
  // occur.
  const int other = static_cast<int>(accounts.size()) - text - nonText;
  return std::string(side) + std::to_string(accounts.size()) + " regions: " + std::to_string(text) +
         " text and " + std::to_string(nonText) + " non-text scored, " + std::to_string(other) +
         " not scored\n";
}

// The few figures a reader looks at first.
std::string readableSummary(const PageEvaluation& e) {
  const SummaryFigures& f = e.figures;
  return levelLine("pixel level", f.precisionPixel, f.recallPixel, f.AccuracyPixel, f.F1Pixel) +
         levelLine("block level", f.precisionBlock, f.recallBlock, f.AccuracyBlock, f.F1Block) +
         regionLine("ground truth ", e.groundTruth) + regionLine("result       ", e.result);
}

// Evaluates one page and picks what goes to standard output: the JSON alone for "--json -",
// otherwise the readable summary, after any JSON file has been written.
int runScore(const ScoreOptions& options) {
  EvaluationPaths paths;
  paths.reportPath = options.report;
  paths.imagePath = options.image;
  paths.groundTruthPath = options.groundTruth;
  paths.resultPath = options.result;
  if (options.convertedDir.empty()) {
    paths.convertedGroundTruthPath = makeConvertedPath(options.groundTruth);
  } else {
    makeFolder(options.convertedDir);
    // Only the file name is kept: gt/a.xml with the folder out gives out/a.xml as the input of
    // makeConvertedPath.
    paths.convertedGroundTruthPath = makeConvertedPath(
        (fs::path(options.convertedDir) / fs::path(options.groundTruth).filename()).string());
  }
  const PageEvaluation evaluation = evaluatePage(paths);
  // Returns before the summary is printed, so standard output holds nothing but the JSON and can
  // be piped into a parser.
  if (options.json == "-") {
    std::cout << pageEvaluationJson(paths, evaluation);
    return kSuccess;
  }
  if (!options.json.empty())
    writeFileAtomically(options.json, pageEvaluationJson(paths, evaluation));
  std::cout << readableSummary(evaluation);
  return kSuccess;
}

// "summary" for one run, "summary.shard-2-of-3" for one shard of several.
std::string summaryStem(const Shard& shard) {
  if (shard.count == 1) return "summary";
  return "summary.shard-" + std::to_string(shard.index) + "-of-" + std::to_string(shard.count);
}

// Writes the two summary files and lists the failed pages on standard error. Returns the
// exit status: 1 when a page failed.
int writeSummaries(const DatasetSummary& summary, const std::string& outDir,
                   const std::string& stem) {
  // The extension is appended, not replaced: in "summary.shard-2-of-3" a path function would take
  // ".shard-2-of-3" for the extension and drop it.
  const std::string csvPath = (fs::path(outDir) / (stem + ".csv")).string();
  const std::string jsonPath = (fs::path(outDir) / (stem + ".json")).string();
  // Both files are written before failures are counted, so a run with failed pages still leaves
  // its summaries.
  writeFileAtomically(csvPath, summaryCsv(summary));
  writeFileAtomically(jsonPath, summaryJson(summary));
  int failed = 0;
  for (const auto& page : summary.pages)
    if (!page.error.empty()) ++failed;
  std::cout << summary.pages.size() - failed << " of " << summary.pages.size()
            << " pages evaluated; summaries in " << csvPath << " and " << jsonPath << "\n";
  if (failed == 0) return kSuccess;
  // Each failed page is named by its position, with the image added when known, and the total
  // comes last.
  for (const auto& page : summary.pages)
    if (!page.error.empty())
      printError("page " + std::to_string(page.position) +
                 (page.image.empty() ? "" : " (" + page.image + ")") + ": " + page.error);
  printError(std::to_string(failed) + " of " + std::to_string(summary.pages.size()) +
             " pages failed");
  return kFailed;
}

// Checks the arguments, collects the pages, then evaluates this shard's part. Problems with the
// arguments or the page list become UsageError before a folder is made.
int runBatch(const BatchOptions& options) {
  const bool fromFolders =
      !options.images.empty() || !options.groundTruth.empty() || !options.results.empty();
  // True when both sources are given or neither is. One or two of the three folders pass here and
  // are refused by the next check.
  if (options.list.empty() == !fromFolders)
    throw UsageError("batch needs either a list (LIST.tsv) or --images, --gt and --results");
  if (fromFolders &&
      (options.images.empty() || options.groundTruth.empty() || options.results.empty()))
    throw UsageError("batch from folders needs all three of --images, --gt and --results");

  Shard shard;
  if (!options.shard.empty()) {
    try {
      shard = parseShard(options.shard);
    } catch (const std::invalid_argument& e) {
      // invalid_argument is not a UsageError, so without this translation a malformed --shard
      // would end with status 1 instead of 2.
      throw UsageError(e.what());
    }
  }
  std::vector<PageEntry> pages;
  try {
    pages = fromFolders ? matchPageFolders(options.images, options.groundTruth, options.results)
                        : readPageList(options.list);
  } catch (const std::runtime_error& e) {
    throw UsageError(e.what());
  }
  if (pages.empty()) throw UsageError((fromFolders ? options.images : options.list) + ": no pages");

  BatchSettings settings;
  settings.outDir = options.out;
  settings.convertedDir = options.convertedDir.empty()
                              ? (fs::path(options.out) / "converted").string()
                              : options.convertedDir;
  settings.convertedBesideGroundTruth = options.convertedBesideGroundTruth;
  // hardware_concurrency may return 0 when the number of cores is unknown; max then still gives
  // one worker.
  settings.jobs = options.jobs > 0
                      ? options.jobs
                      : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  // Counts the whole list, so it must be read before pages is moved into selectShard: a shard
  // holding 4 of 10 pages still records 10.
  settings.listPages = static_cast<int>(pages.size());
  // Progress is shown only when standard error is a terminal, which keeps it out of redirected
  // logs.
  settings.showProgress = isatty(STDERR_FILENO) != 0;
  // The folders are made before the evaluation, so an unusable output path ends the run before any
  // page is processed.
  makeFolder(settings.outDir);
  if (!settings.convertedBesideGroundTruth) makeFolder(settings.convertedDir);

  DatasetSummary summary;
  summary.listPages = settings.listPages;
  if (shard.count > 1)
    summary.shard = std::to_string(shard.index) + "/" + std::to_string(shard.count);
  summary.pages = evaluatePages(selectShard(std::move(pages), shard), settings);
  return writeSummaries(summary, options.out, summaryStem(shard));
}

// Reads and merges every shard before writing anything, so one bad summary stops the merge without
// output. The result is 1 when a merged page carries an error.
int runMerge(const MergeOptions& options) {
  std::vector<DatasetSummary> shards;
  for (const auto& path : options.summaries) {
    try {
      shards.push_back(parseSummaryJson(readText(path), path));
    } catch (const std::runtime_error& e) {
      throw UsageError(e.what());
    }
  }
  DatasetSummary merged;
  try {
    merged = mergeSummaries(std::move(shards), options.summaries);
  } catch (const std::runtime_error& e) {
    throw UsageError(std::string("merge: ") + e.what());
  }
  makeFolder(options.out);
  // The plain stem gives the merged files the same names as those of an unsharded run.
  return writeSummaries(merged, options.out, "summary");
}

// The check of --jobs: a whole number of at least 1.
std::string atLeastOne(const std::string& text) {
  // At most six digits pass, so stoi cannot overflow or throw. "12" is accepted; "0" passes this
  // test but fails the comparison below; "-3" and "2.5" fail on a character. The parser takes an
  // empty return value as valid and other text as the error.
  const bool digits =
      !text.empty() && text.size() < 7 && text.find_first_not_of("0123456789") == std::string::npos;
  return digits && std::stoi(text) >= 1 ? ""
                                        : "\"" + text + "\" is not a whole number of at least 1";
}

}  // namespace

// Declares the commands, parses the arguments and runs the chosen command; the return value is the
// process's exit status.
int runCommandLine(int argc, char** argv) {
  CLI::App app{
      "segscore scores the page segmentation of scanned pages against their ground truth.\n"
      "Without arguments it asks for the paths of one evaluation after another.",
      "segscore"};
  app.set_version_flag("--version", std::string("segscore ") + SEGSCORE_VERSION);
  app.require_subcommand(1);

  // The parser keeps references to these fields and fills them during parse, so each struct must
  // live until the command has run.
  ScoreOptions score;
  CLI::App* scoreCommand = app.add_subcommand(
      "score", "Evaluate one page: the dialogue's evaluation, with a short summary on stdout.");
  scoreCommand->add_option("--image", score.image, "The page image")->required();
  scoreCommand->add_option("--gt", score.groundTruth, "The PAGE ground truth")->required();
  scoreCommand->add_option("--result", score.result, "The contour label result")->required();
  scoreCommand->add_option("--report", score.report, "Write the evaluation report here");
  scoreCommand->add_option("--json", score.json,
                           "Write the figures and the per-region account as JSON here "
                           "('-': standard output, instead of the summary)");
  scoreCommand->add_option("--converted-dir", score.convertedDir,
                           "Write the converted ground truth into this folder, not beside the "
                           "ground truth");

  BatchOptions batch;
  CLI::App* batchCommand = app.add_subcommand(
      "batch", "Evaluate a dataset on every core; write reports, summary.csv and summary.json.");
  batchCommand->add_option("list", batch.list,
                           "Tab-separated list: image, ground truth, result per line "
                           "(relative to the list's folder)");
  batchCommand->add_option("--images", batch.images, "Folder of page images (match by stem)");
  batchCommand->add_option("--gt", batch.groundTruth, "Folder of ground truths (match by stem)");
  batchCommand->add_option("--results", batch.results, "Folder of results (match by stem)");
  batchCommand->add_option("--out", batch.out, "Folder for the reports and summaries")->required();
  batchCommand->add_option("--jobs", batch.jobs, "Workers (default: the number of cores)")
      ->check(atLeastOne, "N >= 1");
  batchCommand->add_option("--shard", batch.shard,
                           "K/N: evaluate pages K, K+N, K+2N, ... of the list (K from 1 to N)");
  // Kept so that the flag below can name it as its opposite; giving both is refused while parsing.
  CLI::Option* convertedDir =
      batchCommand->add_option("--converted-dir", batch.convertedDir,
                               "Folder for the converted ground truths (default: OUT/converted)");
  batchCommand
      ->add_flag("--converted-beside-gt", batch.convertedBesideGroundTruth,
                 "Write each converted ground truth beside its ground truth, as the dialogue")
      ->excludes(convertedDir);

  MergeOptions merge;
  CLI::App* mergeCommand = app.add_subcommand(
      "merge", "Combine the summary.json files of shards into the summaries of one run.");
  mergeCommand->add_option("summaries", merge.summaries, "The shards' summary JSON files")
      ->required();
  mergeCommand->add_option("--out", merge.out, "Folder for summary.csv and summary.json")
      ->required();

  // A mistyped command is caught before the parser sees it, to name the valid ones. A first
  // argument starting with '-', such as --help, goes on to the parser.
  const std::string first = argc > 1 ? argv[1] : "";
  if (!first.empty() && first[0] != '-' && first != "score" && first != "batch" &&
      first != "merge") {
    printError("unknown command \"" + first +
               "\"; the commands are score, batch and merge (see segscore --help)");
    return kUsage;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version requests also arrive as ParseError, with a success code; app.exit prints
    // their text and returns 0.
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
    // Points to the help of the command whose arguments failed, or to the general help when no
    // command was reached.
    std::string help = "segscore --help";
    for (const CLI::App* command : {scoreCommand, batchCommand, mergeCommand})
      if (command->parsed()) help = "segscore " + command->get_name() + " --help";
    printError(std::string(e.what()) + " (see " + help + ")");
    return kUsage;
  }

  // UsageError must be caught first, because it is also a std::exception and would otherwise end
  // with status 1.
  try {
    if (scoreCommand->parsed()) return runScore(score);
    if (batchCommand->parsed()) return runBatch(batch);
    // Parsing succeeds only with exactly one command, so merge is the one left here.
    return runMerge(merge);
  } catch (const UsageError& e) {
    printError(e.what());
    return kUsage;
  } catch (const std::exception& e) {
    std::cerr << errorLine(e) << '\n';
    return kFailed;
  }
}
