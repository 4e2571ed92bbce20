#include "cli/batch_command.h"

#include "cli/batch_journal.h"
#include "cli/batch_run.h"
#include "cli/dataset_summary.h"
#include "cli/html_report.h"
#include "cli/interrupt.h"
#include "cli/list_digest.h"
#include "cli/memory_budget.h"
#include "cli/page_list.h"
#include "cli/summary_files.h"
#include "cli/usage_error.h"
#include "evaluation/error_text.h"
#include "evaluation/page_image.h"
#include "fileio/file_text.h"
#include "fileio/folder_lock.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <map>
#include <sched.h>
#include <thread>
#include <unistd.h>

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
  // Taken before any page is read: a file that changes while its page runs then differs from
  // its journal line, and a resumed run evaluates the page again.
  std::vector<PageInputs> inputs;
  for (const auto& page : shardPages) inputs.push_back(readPageInputs(page));

  std::vector<JournalEntry> kept;
  if (std::string text; resume && readFileTextIfPresent(journalPath, text)) {
    try {
      kept = pagesToKeep(parseJournal(text, journalPath, header), shardPages, inputs,
                         settings.outDir, settings.listPages);
    } catch (const std::runtime_error& e) {
      throw UsageError(e.what());
    }
  }
  std::vector<char> isKept(summary.listPages + 1, 0);
  for (const auto& entry : kept) isKept[entry.row.position] = 1;
  std::vector<PageEntry> pending;
  std::vector<PageInputs> inputsByPosition(summary.listPages + 1);
  for (std::size_t i = 0; i < shardPages.size(); ++i) {
    inputsByPosition[shardPages[i].position] = inputs[i];
    if (!isKept[shardPages[i].position]) pending.push_back(shardPages[i]);
  }

  JournalWriter journal(journalPath, header, kept);
  settings.pageDone = [&](const PageRow& row) {
    journal.append(row, inputsByPosition[row.position]);
  };
  catchInterrupts();
  settings.stopRequested = [] { return interruptSignal() != 0; };
  std::vector<PageRow> rows = evaluatePages(pending, settings);
  const std::string journalFailure = journal.close();

  for (auto& entry : kept) rows.push_back(std::move(entry.row));
  std::sort(rows.begin(), rows.end(),
            [](const PageRow& a, const PageRow& b) { return a.position < b.position; });
  if (settings.html) {
    // Rows kept from the journal name their pages of HTML as this run's rows do.
    std::map<int, const PageEntry*> byPosition;
    for (const auto& page : shardPages) byPosition[page.position] = &page;
    for (auto& row : rows)
      if (row.htmlPage.empty() && byPosition.count(row.position))
        row.htmlPage = pageFileStem(*byPosition[row.position], settings.listPages) + ".html";
  }
  summary.incomplete = rows.size() < shardPages.size();
  summary.pages = std::move(rows);
  const std::string reportPath = (fs::path(settings.outDir) / settings.datasetReport).string();
  if (settings.html) writeFileAtomically(reportPath, datasetReportHtml(summary));
  int status = writeSummaries(summary, settings.outDir, stem);
  if (settings.html) std::cout << "HTML report in " << reportPath << "\n";
  if (!journalFailure.empty()) {
    printErrorLine(journalFailure);
    status = 1;
  }
  if (const int signal = interruptSignal()) {
    if (summary.incomplete)
      printErrorLine("interrupted by " + std::string(signal == SIGINT ? "SIGINT" : "SIGTERM") +
                     " after " + std::to_string(summary.pages.size()) + " of " +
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
  Shard shard;
  if (!options.shard.empty()) {
    try {
      shard = parseShard(options.shard);
    } catch (const std::invalid_argument& e) {
      throw UsageError(e.what());
    }
  }
  std::vector<PageEntry> pages;
  try {
    pages = fromMets      ? readMetsPageList(options.mets, options.gtGroup, options.resultGroup,
                                             options.imageGroup)
            : fromFolders ? matchPageFolders(options.images, options.groundTruth, options.results)
                          : readPageList(options.list);
  } catch (const std::runtime_error& e) {
    throw UsageError(e.what());
  }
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
  settings.showProgress = isatty(STDERR_FILENO) != 0;
  if (options.maxPixels > 0) setMaxPagePixels(options.maxPixels);
  try {
    settings.memoryBudget = memoryBudgetFrom(options.memory);
  } catch (const std::invalid_argument& e) {
    throw UsageError(e.what());
  }
  settings.reading = reading;
  settings.overlays = options.overlays;
  settings.html = options.html;
  settings.overlayWidth = options.overlayWidth;
  settings.datasetReport = "report" + shardFileSuffix(shardText(shard)) + ".html";
  makeFolder(settings.outDir);
  if (!settings.convertedBesideGroundTruth) makeFolder(settings.convertedDir);

  const std::string stem = "summary" + shardFileSuffix(shardText(shard));
  std::vector<PageEntry> shardPages = selectShard(pages, shard);
  try {
    std::vector<RunFile> runOutputs = summaryFiles(options.out, stem);
    runOutputs.push_back(
        {(fs::path(options.out) / journalFileName(shardText(shard))).string(), "journal", ""});
    if (options.html)
      runOutputs.push_back(
          {(fs::path(options.out) / settings.datasetReport).string(), "HTML report", ""});
    refuseBatchCollisions(
        pages, shardPages, settings, runOutputs,
        fromFolders ? std::vector<RunFile>{} : std::vector<RunFile>{{options.list, "list", ""}});
  } catch (const std::runtime_error& e) {
    throw UsageError(e.what());
  }
  const FolderLock lock = lockFolderFor(options.out, stem);

  DatasetSummary summary;
  summary.listPages = settings.listPages;
  if (reading.rules.given) summary.classes = describeClassRules(reading.rules);
  summary.listDigest = listDigest(pages);
  summary.shard = shardText(shard);
  return evaluateAndSummarise(shardPages, summary, settings, options.resume, stem);
}
