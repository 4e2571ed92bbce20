#include "cli/summary_files.h"

#include "evaluation/error_text.h"
#include "fileio/file_text.h"

#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace {

std::string csvPathOf(const std::string& outDir, const std::string& stem) {
  return (fs::path(outDir) / (stem + ".csv")).string();
}

std::string jsonPathOf(const std::string& outDir, const std::string& stem) {
  return (fs::path(outDir) / (stem + ".json")).string();
}

}  // namespace

std::vector<RunFile> summaryFiles(const std::string& outDir, const std::string& stem) {
  return {{csvPathOf(outDir, stem), "CSV summary", ""},
          {jsonPathOf(outDir, stem), "JSON summary", ""}};
}

std::string shardFileSuffix(const std::string& shard) {
  if (shard.empty()) return "";
  const std::size_t slash = shard.find('/');
  return ".shard-" + shard.substr(0, slash) + "-of-" + shard.substr(slash + 1);
}

int writeSummaries(const DatasetSummary& summary, const std::string& outDir,
                   const std::string& stem) {
  const std::string csvPath = csvPathOf(outDir, stem);
  const std::string jsonPath = jsonPathOf(outDir, stem);
  writeFileAtomically(csvPath, summaryCsv(summary));
  writeFileAtomically(jsonPath, summaryJson(summary));
  int failed = 0;
  for (const auto& page : summary.pages)
    if (!page.error.empty()) ++failed;
  std::cout << summary.pages.size() - failed << " of " << summary.pages.size()
            << " pages evaluated; summaries in " << csvPath << " and " << jsonPath << "\n";
  if (failed == 0) return 0;
  for (const auto& page : summary.pages)
    if (!page.error.empty())
      printErrorLine("page " + std::to_string(page.position) +
                     (page.image.empty() ? "" : " (" + page.image + ")") + ": " + page.error);
  printErrorLine(std::to_string(failed) + " of " + std::to_string(summary.pages.size()) +
                 " pages failed");
  return 1;
}
