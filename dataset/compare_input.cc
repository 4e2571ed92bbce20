#include "dataset/compare_input.h"

#include "dataset/summary_json.h"
#include "fileio/file_text.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace segscore {

CompareRun compareRunOf(const std::string& summaryText, const std::string& journalText,
                        const std::string& name, const std::string& folder) {
  CompareRun run;
  run.name = name;
  run.folder = folder;
  run.summary = parseSummaryJson(summaryText, name);
  if (!journalText.empty()) {
    // Only the header line's settings: the pages come from the summary.
    const std::string header = journalText.substr(0, journalText.find('\n'));
    try {
      const auto json = nlohmann::json::parse(header);
      run.dpi = json.at("settings").at("dpi").get<double>();
      run.dpiKnown = true;
    } catch (const nlohmann::json::exception& e) {
      throw std::runtime_error(folder +
                               "/journal.jsonl: line 1: no settings with a \"dpi\": " + e.what());
    }
  }
  return run;
}

CompareRun loadCompareRun(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const bool folder = fs::is_directory(path, error);
  const std::string summaryPath = folder ? (fs::path(path) / "summary.json").string() : path;
  std::string folderPath = folder ? path : fs::path(path).parent_path().string();
  if (folderPath.empty()) folderPath = ".";
  const std::string summaryText = readFileText(summaryPath);
  // The journal's first line only: its settings (the pages may fill a large file).
  std::string journalText;
  std::ifstream journal(fs::path(folderPath) / "journal.jsonl", std::ios::binary);
  if (journal) std::getline(journal, journalText);
  return compareRunOf(summaryText, journalText, summaryPath, folderPath);
}

}  // namespace segscore
