/*
 * Holds the lock as an flock on the hidden file's open descriptor, which passes to the returned
 * FolderLock, so closing that descriptor releases it.
 */
#include "fileio/folder_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace segscore {

FolderLock::~FolderLock() {
  // A moved-from lock holds -1 and must close nothing.
  if (fd_ >= 0) ::close(fd_);
}

FolderLock lockFolderFor(const std::string& dir, const std::string& name) {
  const std::string path = (std::filesystem::path(dir) / ("." + name + ".lock")).string();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0)
    throw std::runtime_error(path + ": cannot make the lock: " +
                             std::error_code(errno, std::generic_category()).message());
  // LOCK_NB makes a second run fail at once instead of waiting for the first to end.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first because close may change errno.
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
      throw std::runtime_error(dir + ": another run is writing its " + name + " here (locked by " +
                               path + ")");
    throw std::runtime_error(path + ": cannot take the lock: " +
                             std::error_code(error, std::generic_category()).message());
  }
  return FolderLock(fd);
}

}  // namespace segscore
