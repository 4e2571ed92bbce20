#include "regionfiles/test_support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>

void FileTest::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "regionfiles-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  folder_ = pattern;
}

void FileTest::TearDown() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string FileTest::pathOf(const std::string& name) const { return folder_ + "/" + name; }

std::string FileTest::writeFile(const std::string& name, const std::string& content) const {
  std::string path = pathOf(name);
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

std::vector<std::string> FileTest::folderEntries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}
