#include "regionfiles/xml_file.h"

#include "regionfiles/xml_nesting.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace {

std::string errnoText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

std::runtime_error fileError(const std::string& path, const std::string& fault) {
  return std::runtime_error(path + ": " + fault);
}

// What TiXmlDocument::LoadFile does to a file's bytes before parsing: it stops at the first
// NUL byte and turns CR LF and a lone CR into LF.
std::string normaliseLineEnds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

enum class ReadResult { kRead, kMissing };

// Reads the whole file at path into content; kMissing when nothing exists there.
ReadResult readWholeFile(const std::string& path, std::string& content) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    int error = errno;
    if (error == ENOENT) return ReadResult::kMissing;
    throw fileError(path, "cannot open: " + errnoText(error));
  }
  content.clear();
  char buffer[65536];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, count);
  int error = std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (error) throw fileError(path, "cannot read: " + errnoText(error));
  return ReadResult::kRead;
}

// A name for a new file beside path, distinct across the threads and processes of the
// machine; the final attempt at uniqueness is O_EXCL in the caller.
std::string temporaryPathBeside(const std::string& path, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  std::filesystem::path target(path);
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

void parseXmlText(const std::string& text, TiXmlDocument& doc) {
  // A few spare NUL bytes after the text: TinyXML's UTF-8 reading steps over a multi-byte
  // sequence by its lead byte alone, and would otherwise read past a truncated one.
  std::string buffer = normaliseLineEnds(text);
  buffer.append(4, '\0');
  if (xmlNestsDeeperThan(buffer.c_str(), kMaxXmlNesting))
    throw std::runtime_error("elements nested deeper than " + std::to_string(kMaxXmlNesting) +
                             " levels");
  doc.Clear();
  doc.ClearError();
  doc.Parse(buffer.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  if (!doc.Error()) return;
  std::string fault = doc.ErrorDesc();
  // TinyXML gives no place for some faults (an empty text, a text that ends too soon).
  if (doc.ErrorRow() > 0)
    fault = "row " + std::to_string(doc.ErrorRow()) + ", column " + std::to_string(doc.ErrorCol()) +
            ": " + fault;
  throw std::runtime_error(fault);
}

void parseXmlFileText(const std::string& text, const std::string& path, TiXmlDocument& doc) {
  try {
    parseXmlText(text, doc);
  } catch (const std::runtime_error& e) {
    throw fileError(path, e.what());
  }
}

std::string readFileText(const std::string& path) {
  std::string text;
  if (readWholeFile(path, text) == ReadResult::kMissing)
    throw fileError(path, "cannot open: " + errnoText(ENOENT));
  return text;
}

void loadXmlFile(const std::string& path, TiXmlDocument& doc) {
  parseXmlFileText(readFileText(path), path, doc);
}

bool loadXmlFileIfPresent(const std::string& path, TiXmlDocument& doc) {
  std::string text;
  if (readWholeFile(path, text) == ReadResult::kMissing) return false;
  parseXmlFileText(text, path, doc);
  return true;
}

std::string printXmlDocument(const TiXmlDocument& doc) {
  char* data = nullptr;
  std::size_t size = 0;
  FILE* stream = ::open_memstream(&data, &size);
  if (!stream) throw std::bad_alloc();
  bool printed = doc.SaveFile(stream);
  bool closed = std::fclose(stream) == 0;
  std::string text(data ? data : "", size);
  std::free(data);
  if (!printed || !closed) throw std::bad_alloc();
  return text;
}

void saveXmlFile(const TiXmlDocument& doc, const std::string& path) {
  writeFileAtomically(path, printXmlDocument(doc));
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
