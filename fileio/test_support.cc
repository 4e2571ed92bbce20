/*
 * Backs the file tests with real files on disk. SetUp makes a uniquely named folder and keeps its
 * path in dir, which pathOf, write and names build on, so they need SetUp first. TearDown removes
 * the folder.
 */
#include "fileio/test_support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace segscore {

namespace fs = std::filesystem;

std::string makeTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/segscore-test-XXXXXX";
  // mkdtemp writes the unique name over the X's in place, so pattern then holds the real path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  return pattern;
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary);
  file << content;
  if (!file) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool fileExists(const std::string& path) { return std::ifstream(path).good(); }

void FolderTest::SetUp() { dir = makeTempDir(); }

void FolderTest::TearDown() {
  // With an error code, a failed removal does not throw out of TearDown.
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

std::string FolderTest::pathOf(const std::string& name) const { return dir + "/" + name; }

std::string FolderTest::write(const std::string& name, const std::string& content) const {
  // The unnamed stream closes as this statement ends, before the path is returned.
  std::ofstream(pathOf(name), std::ios::binary) << content;
  return pathOf(name);
}

std::vector<std::string> FolderTest::names() const {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir))
    found.push_back(entry.path().filename().string());
  // Directory order is unspecified; sorting lets tests compare whole lists.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace segscore
