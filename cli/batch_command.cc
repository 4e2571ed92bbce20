#include "cli/batch_command.h"

#include "cli/error_lines.h"
#include "cli/interrupt.h"
#include "cli/progress_line.h"
#include "cli/summary_lines.h"
#include "cli/usage_error.h"
#include "dataset/dataset_run.h"
#include "dataset/dataset_summary.h"
#include "dataset/html_report.h"
#include "dataset/list_digest.h"
#include "dataset/memory_budget.h"
#include "dataset/page_list.h"
#include "evaluation/error_text.h"
#include "fileio/file_text.h"
#include "fileio/folder_lock.h"
#include "images/page_image.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <map>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace segscore {

namespace fs = std::filesystem;

namespace {

// The cores this process may run on: its affinity mask (what a cluster's scheduler grants),
// or, when that cannot be read, the cores of the machine.
int availableCores() {
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0)
    return CPU_COUNT(&cores);
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// "2/3" for one shard of several, empty for the whole list.
std::string shardText(const Shard& shard) {
  if (shard.count == 1) return "";
  return std::to_string(shard.index) + "/" + std::to_string(shard.count);
}

// The shard's pages evaluated (with resume, those the journal does not hold already) and
// journalled, and the summaries written from the journal's rows and this run's, in list
// order, so that a resumed run writes what one uninterrupted run would have.
int evaluateAndSummarise(const std::vector<PageEntry>& shardPages, DatasetSummary summary,
                         BatchSettings settings, bool resume, const std::string& stem) {
  const JournalHeader header{summary.listDigest, summary.listPages, summary.shard};
  const std::string journalPath =
      (fs::path(settings.outDir) / journalFileName(summary.shard)).string();
  const RunPlan plan = asUsageError([&] {
    return planRun(shardPages, header, journalPath, resume, settings.outDir, settings.listPages);
  });

  ProgressLine progress(static_cast<int>(plan.pending.size()), isatty(STDERR_FILENO) != 0);
  settings.pageDone = [&progress](const PageRow&) { progress.pageDone(); };
  catchInterrupts();
  settings.stopRequested = [] { return interruptSignal() != 0; };
  const DatasetRun run =
      runPlan(plan, shardPages, std::move(summary), settings, journalPath, header);
  progress.finish();
  for (const std::string& warning : run.warnings) printWarningLine(warning);

  int status = writeSummaries(run.summary, settings.outDir, stem);
  if (settings.html)
    std::cout << "HTML report in " << (fs::path(settings.outDir) / settings.datasetReport).string()
              << "\n";
  if (!run.journalFailure.empty()) {
    printErrorLine(run.journalFailure);
    status = 1;
  }
  if (const int signal = interruptSignal()) {
    if (run.summary.incomplete)
      printErrorLine("interrupted by " + std::string(signal == SIGINT ? "SIGINT" : "SIGTERM") +
                     " after " + std::to_string(run.summary.pages.size()) + " of " +
                     std::to_string(shardPages.size()) +
                     " pages: the summaries are marked incomplete; --resume evaluates the rest");
    return interruptExitStatus(signal);
  }
  return status;
}

}  // namespace

int runBatch(const BatchOptions& options) {
  const bool fromFolders =
      !options.images.empty() || !options.groundTruth.empty() || !options.results.empty();
  const bool fromMets = !options.mets.empty() || !options.gtGroup.empty() ||
                        !options.resultGroup.empty() || !options.imageGroup.empty();
  if (fromMets) {
    if (fromFolders || !options.list.empty())
      throw UsageError("batch takes a list, folders or --mets, not more than one of them");
    if (options.mets.empty() || options.gtGroup.empty() || options.resultGroup.empty())
      throw UsageError("batch from a workspace needs --mets, --gt-group and --result-group");
  } else {
    if (options.list.empty() == !fromFolders)
      throw UsageError("batch needs either a list (LIST.tsv) or --images, --gt and --results");
    // Without --images, each page's image is the one its ground truth names.
    if (fromFolders && (options.groundTruth.empty() || options.results.empty()))
      throw UsageError(
          "batch from folders needs --gt and --results (and --images, unless the "
          "ground truths name their images)");
  }

  const EvaluationOptions reading = makeEvaluationOptions(options.reading);
  const Shard shard =
      options.shard.empty() ? Shard{} : asUsageError([&] { return parseShard(options.shard); });
  const std::vector<PageEntry> pages = asUsageError([&] {
    return fromMets      ? readMetsPageList(options.mets, options.gtGroup, options.resultGroup,
                                            options.imageGroup)
           : fromFolders ? matchPageFolders(options.images, options.groundTruth, options.results)
                         : readPageList(options.list);
  });
  if (pages.empty())
    throw UsageError((fromMets ? options.mets
                      : fromFolders
                          ? (options.images.empty() ? options.groundTruth : options.images)
                          : options.list) +
                     ": no pages");

  BatchSettings settings;
  settings.outDir = options.out;
  settings.convertedDir = options.convertedDir.empty()
                              ? (fs::path(options.out) / "converted").string()
                              : options.convertedDir;
  settings.convertedBesideGroundTruth = options.convertedBesideGroundTruth;
  settings.jobs = options.jobs > 0 ? options.jobs : availableCores();
  settings.listPages = static_cast<int>(pages.size());
  if (options.maxPixels > 0) setMaxPagePixels(options.maxPixels);
  settings.memoryBudget = asUsageError([&] { return memoryBudgetFrom(options.memory); });
  settings.reading = reading;
  settings.overlays = options.overlays;
  settings.html = options.html;
  settings.overlayWidth = options.overlayWidth;
  settings.datasetReport = "report" + shardFileSuffix(shardText(shard)) + ".html";
  makeFolder(settings.outDir);
  if (!settings.convertedBesideGroundTruth) makeFolder(settings.convertedDir);

  const std::string stem = "summary" + shardFileSuffix(shardText(shard));
  std::vector<PageEntry> shardPages = selectShard(pages, shard);
  std::vector<RunFile> runOutputs = summaryFiles(options.out, stem);
  runOutputs.push_back(
      {(fs::path(options.out) / journalFileName(shardText(shard))).string(), "journal", ""});
  if (options.html)
    runOutputs.push_back(
        {(fs::path(options.out) / settings.datasetReport).string(), "HTML report", ""});
  // Every page's outputs are held against every input here, once, before any is written.
  settings.reading.outputsChecked = true;
  asUsageError([&] {
    refuseBatchCollisions(
        pages, shardPages, settings, runOutputs,
        fromFolders ? std::vector<RunFile>{} : std::vector<RunFile>{{options.list, "list", ""}});
  });
  const FolderLock lock = lockFolderFor(options.out, stem);

  DatasetSummary summary;
  summary.listPages = settings.listPages;
  if (reading.rules.given) summary.classes = describeClassRules(reading.rules);
  summary.listDigest = listDigest(pages);
  summary.matchThreshold = reading.matchThreshold;
  summary.shard = shardText(shard);
  return evaluateAndSummarise(shardPages, summary, settings, options.resume, stem);
}

}  // namespace segscore
