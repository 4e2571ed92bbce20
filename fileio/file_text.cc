#include "fileio/file_text.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string errnoText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

std::runtime_error fileError(const std::string& path, const std::string& fault) {
  return std::runtime_error(path + ": " + fault);
}

// A name for a new file beside path, distinct across the threads and processes of the
// machine; the final attempt at uniqueness is O_EXCL in the caller.
std::string temporaryPathBeside(const std::string& path, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  fs::path target(path);
  std::string base = target.filename().string().substr(0, 100);
  std::string name = "." + base + ".tmp-" + std::to_string(::getpid()) + "-" +
                     std::to_string(counter++) + "-" + std::to_string(attempt);
  return (target.parent_path() / name).string();
}

// Writes all of content to fd and makes it durable; false with errno set on failure.
bool writeAll(int fd, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return ::fsync(fd) == 0;
}

}  // namespace

bool readFileTextIfPresent(const std::string& path, std::string& text) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    int error = errno;
    if (error == ENOENT) return false;
    throw fileError(path, "cannot open: " + errnoText(error));
  }
  std::string content;
  char buffer[65536];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, count);
  int error = std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (error) throw fileError(path, "cannot read: " + errnoText(error));
  text = std::move(content);
  return true;
}

std::string readFileText(const std::string& path) {
  std::string text;
  if (!readFileTextIfPresent(path, text))
    throw fileError(path, "cannot open: " + errnoText(ENOENT));
  return text;
}

void writeFileAtomically(const std::string& path, const std::string& content) {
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
