// A lock that keeps two runs from writing the same outputs into one folder at once.
#pragma once

#include <string>

namespace segscore {

// Held while it lives; released by the system when the process ends, however it ends.
class FolderLock {
 public:
  explicit FolderLock(int fd) : fd_(fd) {}
  FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

 private:
  int fd_;
};

// Takes the lock of the outputs named name in dir (the hidden file dir/.name.lock, left in
// place: removing it would let a third run lock a different file). Throws
// std::runtime_error "<dir>: another run is writing its <name> here (locked by
// <dir>/.name.lock)" when another process holds it, or naming the lock file when it cannot
// be made.
FolderLock lockFolderFor(const std::string& dir, const std::string& name);

}  // namespace segscore
