// Verbs for the file tests of every layer: a fresh folder per test, files written into it,
// read back and listed, and the message of a refusal.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace segscore {

// A new empty folder under the system's temporary folder ($TMPDIR, else /tmp).
std::string makeTempDir();

// Writes content to the file at path; throws std::runtime_error when it cannot.
void writeFile(const std::string& path, const std::string& content);
// The file's bytes; empty when it does not exist.
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

// A test with a folder of its own under the system's temporary folder, removed with
// everything in it afterwards.
class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The path of name inside the test's folder.
  std::string pathOf(const std::string& name) const;
  // Writes content to the file name in the test's folder; returns its path.
  std::string write(const std::string& name, const std::string& content) const;
  // The names in the folder, hidden ones included, sorted.
  std::vector<std::string> names() const;

  std::string dir;
};

// The message of the exception of type Error that call throws; fails the test when it
// throws nothing or something else.
template <typename Error, typename Call>
std::string messageOf(Call call) {
  try {
    call();
  } catch (const Error& e) {
    return e.what();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "unexpected exception type: " << e.what();
    return "";
  }
  ADD_FAILURE() << "nothing thrown";
  return "";
}

}  // namespace segscore
