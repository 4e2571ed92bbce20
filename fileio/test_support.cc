#include "fileio/test_support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

void FolderTest::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "fileio-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
}

void FolderTest::TearDown() {
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

std::string FolderTest::pathOf(const std::string& name) const { return dir_ + "/" + name; }

std::string FolderTest::write(const std::string& name, const std::string& content) const {
  std::ofstream(pathOf(name), std::ios::binary) << content;
  return pathOf(name);
}

std::vector<std::string> FolderTest::names() const {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir_))
    found.push_back(entry.path().filename().string());
  std::sort(found.begin(), found.end());
  return found;
}
