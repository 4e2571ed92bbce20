// Paths as the file system resolves them, for telling files apart by where they are rather than
// by how a path spells them.
#pragma once

#include <map>
#include <string>

namespace segscore {

// Resolves paths by their folders: each folder once (a dataset names thousands of files in a
// few folders), then the file's name after it.
class FolderResolver {
 public:
  // The absolute path of path's folder with every "." and ".." and symbolic link of it
  // resolved (as far as it exists), followed by path's file name: "data/../gt/p1.xml" run in
  // /work gives "/work/gt/p1.xml". The file itself need not exist; a link in the file's own
  // name is not followed. A folder that cannot be resolved is kept as given.
  std::string resolve(const std::string& path);

 private:
  std::map<std::string, std::string> folders_;
};

}  // namespace segscore
