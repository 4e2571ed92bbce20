// The command line of ocrd-segscore-evaluate, by OCR-D's conventions for processors: its
// options, the page ids of -g, and the parameters of -p and -P checked against the tool's
// description (ocrd-tool.json).
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace segscore {

struct OcrdArguments {
  std::string mets = "mets.xml";  // -m, --mets
  std::string workingDir;         // -w, --working-dir; empty: the current folder
  std::vector<std::string> inputGroups, outputGroups;          // -I, -O: comma-separated
  std::string pageIds;                                         // -g, --page-id as given
  std::vector<std::string> parameterSources;                   // -p, in order: files or JSON text
  std::vector<std::pair<std::string, std::string>> overrides;  // -P KEY VALUE, in order
  bool overwrite = false;
  std::string logLevel = "INFO";  // -l: OFF, ERROR, WARN, INFO, DEBUG or TRACE
  bool dumpJson = false, dumpModuleDir = false, help = false, version = false;
  bool none = false;  // no argument at all
};

// The arguments of argv (argv[0] the program). Throws UsageError for an option it does not
// know, one without its value, a repeated option other than -p and -P, or an unknown log
// level.
OcrdArguments parseOcrdArguments(int argc, const char* const* argv);

// The ids of pages (in their METS order) that spec selects: a comma-separated list of ids, of
// ranges FIRST..LAST (the ids of pages from FIRST to LAST, both included, that differ from
// them only in the number they end with) and of regular expressions //REGEX (the ids that it
// matches whole); an empty spec selects every page. The result keeps the METS order. Throws
// UsageError naming an id or range end that no page has, a range whose ends do not share their
// text before the number, or a regular expression that does not parse.
std::vector<std::string> selectPageIds(const std::string& spec,
                                       const std::vector<std::string>& pages);

// The processor's parameters: the defaults of the tool's "parameters" description, then each
// of sources (a file's path, or JSON text when it is no readable file and starts with '{',
// lines starting with '#' left out) merged over them, then the overrides (a value that is not
// JSON is a string). Throws UsageError for a parameter the tool does not have, a value of
// another type than described or outside its enum or bounds, or a source that is neither.
nlohmann::json ocrdParameters(const nlohmann::json& description,
                              const std::vector<std::string>& sources,
                              const std::vector<std::pair<std::string, std::string>>& overrides);

}  // namespace segscore
