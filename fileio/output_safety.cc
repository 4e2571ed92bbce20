#include "fileio/output_safety.h"

#include "fileio/resolved_paths.h"

#include <map>
#include <stdexcept>
#include <sys/stat.h>

namespace segscore {

namespace {

// What identifies a file: its inode when it exists, else its resolved path.
class FileKeys {
 public:
  std::string keyOf(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0)
      return "inode " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    return "path " + folders_.resolve(path);
  }

 private:
  FolderResolver folders_;
};

}  // namespace

void refuseOutputCollisions(const std::vector<RunFile>& inputs,
                            const std::vector<RunFile>& outputs) {
  FileKeys keys;
  // key -> the inputs of that file, in order: one file may be several inputs (a list that is
  // also the class rules), and an output that replaces one of them must not take the others.
  std::map<std::string, std::vector<const RunFile*>> read;
  for (const auto& input : inputs) read[keys.keyOf(input.path)].push_back(&input);
  std::map<std::string, std::pair<const RunFile*, std::string>> written;  // key -> output, source
  for (const auto& output : outputs) {
    const std::string key = keys.keyOf(output.path);
    if (const auto it = read.find(key); it != read.end())
      for (const RunFile* input : it->second)
        if (output.replaces.empty() || input->path != output.replaces)
          throw std::runtime_error(output.path + ": the " + output.role + " would overwrite the " +
                                   input->role);
    const std::string source = output.derivedFrom.empty() ? "" : keys.keyOf(output.derivedFrom);
    const auto [it, added] = written.emplace(key, std::make_pair(&output, source));
    if (!added && (source.empty() || source != it->second.second))
      throw std::runtime_error(output.path + ": the " + output.role + " would overwrite the " +
                               it->second.first->role);
  }
}

}  // namespace segscore
