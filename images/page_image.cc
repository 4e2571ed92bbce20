#include "images/page_image.h"

#include "fileio/file_text.h"
#include "images/image_header.h"
#include "images/library_messages.h"

#include <opencv2/imgcodecs.hpp>

#include <atomic>
#include <filesystem>
#include <regex>
#include <stdexcept>

namespace segscore {

namespace {

// The library's reason for a failure, from what it wrote: libpng's own line where there is
// one, else its last line, without the library's prefixes.
std::string libraryReason(const std::string& messages) {
  static const std::regex libpng("libpng error: ([^\n]*)");
  static const std::regex opencv(
      "(?:can't read (?:data|header): )?(?:OpenCV\\([^)]*\\) [^ ]*: )?"
      "(?:error: \\([^)]*\\) )?([^\n]*)$");
  std::smatch match;
  if (std::regex_search(messages, match, libpng)) return match[1];
  std::string last;
  std::size_t start = 0;
  while (start < messages.size()) {
    std::size_t end = messages.find('\n', start);
    if (end == std::string::npos) end = messages.size();
    if (end > start) last = messages.substr(start, end - start);
    start = end + 1;
  }
  const std::size_t data = last.find("): can't read ");
  if (data != std::string::npos) last = last.substr(data + 2);
  if (std::regex_match(last, match, opencv)) last = match[1];
  while (!last.empty() && (last.back() == ' ' || last.back() == '\r')) last.pop_back();
  return last;
}

std::atomic<std::int64_t> maxPixels{kDefaultMaxPagePixels};

void refuseOversized(const std::string& path, cv::Size size) {
  const std::int64_t pixels = static_cast<std::int64_t>(size.width) * size.height;
  if (pixels > maxPixels.load())
    throw std::runtime_error(path + ": " + std::to_string(size.width) + " x " +
                             std::to_string(size.height) + " pixels, more than the " +
                             std::to_string(maxPixels.load()) +
                             " a page may have (see --max-pixels)");
}

}  // namespace

void setMaxPagePixels(std::int64_t pixels) { maxPixels = pixels; }

cv::Mat readPageImage(const std::string& imagePath) {
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(imagePath, ec)))
    throw FileReadError(imagePath + ": no such file");
  // A FIFO would block the image library, a device feed it without end; a symbolic link
  // loop is told as such, not as a missing file.
  requireRegularFile(imagePath);
  const ImageHeader header = readImageHeader(imagePath);
  if (header.size) refuseOversized(imagePath, *header.size);
  cv::Mat image;
  std::string messages;
  try {
    messages = captureLibraryMessages([&] { image = cv::imread(imagePath, cv::IMREAD_COLOR); });
  } catch (const cv::Exception& e) {
    throw std::runtime_error(imagePath + ": image library: " + e.err);
  }
  if (!image.empty()) {
    refuseOversized(imagePath, image.size());  // a format whose header is not read above
    return image;
  }
  const std::string format = imageFormatName(header.format);
  const std::string reason = libraryReason(messages);
  if (format.empty())
    throw std::runtime_error(imagePath + ": not an image that can be read, or it has no pixels" +
                             (reason.empty() ? "" : ": " + reason));
  throw std::runtime_error(imagePath + ": not a " + format + " that can be read" +
                           (reason.empty() ? "" : ": " + reason));
}

}  // namespace segscore
