#include "fileio/output_safety.h"

#include <filesystem>
#include <map>
#include <stdexcept>
#include <sys/stat.h>

namespace segscore {

namespace fs = std::filesystem;

namespace {

// What identifies a file: its inode when it exists, else its resolved path. Folders are
// resolved once each, since a batch names thousands of files in a few folders.
class FileKeys {
 public:
  std::string keyOf(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0)
      return "inode " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    const fs::path given(path);
    const std::string parent = given.parent_path().string();
    auto it = folders_.find(parent);
    if (it == folders_.end()) {
      std::error_code ec;
      fs::path resolved = fs::weakly_canonical(fs::absolute(parent.empty() ? "." : parent, ec), ec);
      it = folders_.emplace(parent, ec ? parent : resolved.string()).first;
    }
    return "path " + (fs::path(it->second) / given.filename()).string();
  }

 private:
  std::map<std::string, std::string> folders_;
};

}  // namespace

void refuseOutputCollisions(const std::vector<RunFile>& inputs,
                            const std::vector<RunFile>& outputs) {
  FileKeys keys;
  std::map<std::string, const RunFile*> read;
  for (const auto& input : inputs) read.emplace(keys.keyOf(input.path), &input);
  std::map<std::string, std::pair<const RunFile*, std::string>> written;  // key -> output, source
  for (const auto& output : outputs) {
    const std::string key = keys.keyOf(output.path);
    if (const auto it = read.find(key); it != read.end())
      throw std::runtime_error(output.path + ": the " + output.role + " would overwrite the " +
                               it->second->role);
    const std::string source = output.derivedFrom.empty() ? "" : keys.keyOf(output.derivedFrom);
    const auto [it, added] = written.emplace(key, std::make_pair(&output, source));
    if (!added && (source.empty() || source != it->second.second))
      throw std::runtime_error(output.path + ": the " + output.role + " would overwrite the " +
                               it->second.first->role);
  }
}

}  // namespace segscore
