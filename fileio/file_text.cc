#include "fileio/file_text.h"

#include "fileio/temporary_files.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace segscore {

namespace fs = std::filesystem;

namespace {

std::string errnoText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

std::runtime_error fileError(const std::string& path, const std::string& fault) {
  return std::runtime_error(path + ": " + fault);
}

FileReadError readError(const std::string& path, const std::string& fault) {
  return FileReadError(path + ": " + fault);
}

const char* fileKind(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

// Writes all that writeContent gives to fd and makes it durable; false with errno set on
// failure (the first write that fails ends the writing; the rest is passed over).
bool writeAll(int fd, const ContentWriter& writeContent) {
  int failure = 0;
  writeContent([&](std::string_view piece) {
    while (failure == 0 && !piece.empty()) {
      const ssize_t n = ::write(fd, piece.data(), piece.size());
      if (n < 0) {
        if (errno != EINTR) failure = errno;
        continue;
      }
      piece.remove_prefix(static_cast<std::size_t>(n));
    }
  });
  if (failure != 0) {
    errno = failure;
    return false;
  }
  return ::fsync(fd) == 0;
}

ContentWriter wholeContent(const std::string& content) {
  return [&content](const ContentSink& sink) { sink(content); };
}

}  // namespace

RegularFile::RegularFile(const std::string& path) : path_(path) {
  if (!openIfPresent()) throw readError(path, "cannot open: " + errnoText(ENOENT));
}

RegularFile::RegularFile(const std::string& path, bool& present) : path_(path) {
  present = openIfPresent();
}

bool RegularFile::openIfPresent() {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; the file type is checked on the
  // open descriptor, so nothing can swap the file between the check and the read.
  fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    const int error = errno;
    if (error == ENOENT) return false;
    throw readError(path_, "cannot open: " + errnoText(error));
  }
  struct stat info;
  if (::fstat(fd_, &info) != 0) {
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    throw readError(path_, "cannot read: " + errnoText(error));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw readError(path_, std::string("not a regular file (") + fileKind(info.st_mode) + ")");
  }
  size_ = static_cast<std::uint64_t>(info.st_size);
  return true;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t RegularFile::readAt(std::uint64_t offset, std::size_t count, char* out) const {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw readError(path_, "cannot read: " + errnoText(errno));
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

namespace {

std::atomic<std::size_t> maxInputBytes{kDefaultMaxInputFileBytes};

// What sets the limit, for the message of a file over it.
constexpr const char* kLimitOption = " (--max-input-size)";

}  // namespace

std::size_t maxInputFileBytes() { return maxInputBytes.load(std::memory_order_relaxed); }

void setMaxInputFileBytes(std::size_t bytes) {
  maxInputBytes.store(bytes, std::memory_order_relaxed);
}

bool readFileTextIfPresent(const std::string& path, std::string& text, std::size_t maxBytes) {
  bool present = false;
  const RegularFile file(path, present);
  if (!present) return false;
  if (file.size() > maxBytes)
    throw readError(path, std::to_string(file.size()) + " bytes, more than the " +
                              std::to_string(maxBytes) + " a file may have" + kLimitOption);
  std::string content;
  content.reserve(static_cast<std::size_t>(file.size()));
  char buffer[65536];
  for (;;) {
    const std::size_t count = file.readAt(content.size(), sizeof buffer, buffer);
    if (count == 0) break;
    content.append(buffer, count);
    if (content.size() > maxBytes)  // a file that grew while it was read
      throw readError(path, "more than the " + std::to_string(maxBytes) + " bytes a file may have" +
                                kLimitOption);
  }
  text = std::move(content);
  return true;
}

bool forEachFileLine(const std::string& path,
                     const std::function<void(std::string_view line, bool ended)>& line) {
  bool present = false;
  const RegularFile file(path, present);
  if (!present) return false;
  std::string pending;  // the start of a line that continues in the next piece
  std::vector<char> piece(std::size_t{1} << 20);
  for (std::uint64_t offset = 0;;) {
    const std::size_t count = file.readAt(offset, piece.size(), piece.data());
    if (count == 0) break;
    offset += count;
    std::string_view rest(piece.data(), count);
    for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos;
         rest.remove_prefix(end + 1)) {
      if (pending.empty()) {
        line(rest.substr(0, end), true);
      } else {
        pending.append(rest.substr(0, end));
        line(pending, true);
        pending.clear();
      }
    }
    pending.append(rest);
  }
  if (!pending.empty()) line(pending, false);
  return true;
}

std::string readFileText(const std::string& path, std::size_t maxBytes) {
  std::string text;
  if (!readFileTextIfPresent(path, text, maxBytes))
    throw readError(path, "cannot open: " + errnoText(ENOENT));
  return text;
}

void requireRegularFile(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) throw readError(path, errnoText(errno));
  if (!S_ISREG(info.st_mode))
    throw readError(path, std::string("not a regular file (") + fileKind(info.st_mode) + ")");
}

namespace {

// Names the complete unnamed file fd beside path and renames it over path; false with errno
// set when either step fails (the name is then removed again).
bool publishUnnamedFile(int fd, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  std::string temporary;
  for (unsigned attempt = 0;; ++attempt) {
    temporary = temporaryPathBeside(path, attempt);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0)
      break;
    if (errno != EEXIST || attempt >= 100) return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  const int error = errno;
  ::unlink(temporary.c_str());
  errno = error;
  return false;
}

// The write through an unnamed file: true when done; false, having written nothing, when the
// file system has no unnamed files (or no /proc to name them by), so that a named temporary
// file must do. Throws as writeFileAtomically for any other failure.
bool writeThroughUnnamedFile(const std::string& path, const ContentWriter& content) {
  const fs::path parent = fs::path(path).parent_path();
  const std::string dir = parent.empty() ? "." : parent.string();
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return false;
    throw fileError(path, "cannot save: " + errnoText(errno));
  }
  if (!writeAll(fd, content)) {
    const int error = errno;
    ::close(fd);
    throw fileError(path, "cannot save: " + errnoText(error));
  }
  const bool published = publishUnnamedFile(fd, path);
  const int error = errno;
  ::close(fd);
  if (published) return true;
  if (error == ENOENT && !fs::exists("/proc/self/fd")) return false;
  throw fileError(path, "cannot save: " + errnoText(error));
}

}  // namespace

void writeFileAtomically(const std::string& path, const std::string& content) {
  writeFileAtomically(path, wholeContent(content));
}

void writeFileAtomically(const std::string& path, const ContentWriter& content) {
  const std::string dir = fs::path(path).parent_path().string();
  removeStaleTemporaryFilesOnce(dir.empty() ? "." : dir);
  if (writeThroughUnnamedFile(path, content)) return;
  writeFileThroughNamedTemporary(path, content);
}

void writeFileThroughNamedTemporary(const std::string& path, const std::string& content) {
  writeFileThroughNamedTemporary(path, wholeContent(content));
}

void writeFileThroughNamedTemporary(const std::string& path, const ContentWriter& content) {
  std::string temporary;
  int fd = -1;
  for (unsigned attempt = 0; fd < 0; ++attempt) {
    temporary = temporaryPathBeside(path, attempt);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt >= 100))
      throw fileError(path, "cannot save: " + errnoText(errno));
  }
  bool written = writeAll(fd, content);
  int error = written ? 0 : errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && std::rename(temporary.c_str(), path.c_str()) != 0) {
    written = false;
    error = errno;
  }
  if (!written) {
    ::unlink(temporary.c_str());
    throw fileError(path, "cannot save: " + errnoText(error));
  }
}

void makeFolder(const std::string& dir) {
  // Shards started together make the same folder at once; what counts is that it exists.
  std::error_code ec, probe;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, probe))
    throw std::runtime_error(dir + ": cannot make the folder" + (ec ? ": " + ec.message() : ""));
}

}  // namespace segscore
