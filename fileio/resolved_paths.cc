/*
 * Splits a path into folder and file name and keys folders_ by the folder's spelling, so "a" and
 * "./a" are resolved separately.
 */
#include "fileio/resolved_paths.h"

#include <filesystem>
#include <system_error>

namespace segscore {

namespace fs = std::filesystem;

std::string FolderResolver::resolve(const std::string& path) {
  const fs::path given(path);
  const std::string parent = given.parent_path().string();
  auto it = folders_.find(parent);
  if (it == folders_.end()) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(fs::absolute(parent.empty() ? "." : parent, ec), ec);
    // A failure is stored too, so that folder is not tried again.
    it = folders_.emplace(parent, ec ? parent : resolved.string()).first;
  }
  return (fs::path(it->second) / given.filename()).string();
}

}  // namespace segscore
