// Verbs for the region-file tests: a fresh folder per test, files written and read whole.
#pragma once

#include "fileio/test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace segscore {

// A test whose files live in a folder of its own, removed afterwards (fileio's fixture, in the
// words of these tests).
class FileTest : public FolderTest {
 protected:
  // Writes content to the file name in the test's folder; returns its path.
  std::string writeFile(const std::string& name, const std::string& content) const {
    return write(name, content);
  }
  // The names of the entries in the test's folder, hidden ones included, sorted.
  std::vector<std::string> folderEntries() const { return names(); }
};

// The kinds of failure a reader raises: its own, or one of the number conversion's two.
enum ErrorKind { kRuntime, kInvalid, kRange };

// The message of the exception of that kind that call throws; fails the test otherwise.
template <typename Call>
std::string messageOfKind(ErrorKind kind, Call call) {
  if (kind == kRuntime) return messageOf<std::runtime_error>(call);
  if (kind == kInvalid) return messageOf<std::invalid_argument>(call);
  return messageOf<std::out_of_range>(call);
}

}  // namespace segscore
