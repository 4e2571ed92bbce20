#include "images/image_header.h"

#include <cctype>
#include <cstdint>
#include <fstream>

namespace segscore {

namespace {

std::uint32_t bigEndian(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

std::uint32_t littleEndian(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

std::optional<cv::Size> sizeOf(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff) return std::nullopt;
  return cv::Size(static_cast<int>(width), static_cast<int>(height));
}

std::optional<cv::Size> pngSize(const std::string& b) {
  if (b.size() < 24 || b.compare(12, 4, "IHDR") != 0) return std::nullopt;
  return sizeOf(bigEndian(b, 16, 4), bigEndian(b, 20, 4));
}

std::optional<cv::Size> jpegSize(const std::string& b) {
  std::size_t at = 2;
  while (at + 9 < b.size()) {
    if (static_cast<unsigned char>(b[at]) != 0xFF) return std::nullopt;
    const unsigned marker = static_cast<unsigned char>(b[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) return sizeOf(bigEndian(b, at + 7, 2), bigEndian(b, at + 5, 2));
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      at += 2;
      continue;
    }
    at += 2 + bigEndian(b, at + 2, 2);
  }
  return std::nullopt;
}

std::optional<cv::Size> tiffSize(const std::string& b) {
  if (b.size() < 8) return std::nullopt;  // no offset of the first directory
  const bool little = b[0] == 'I';
  const auto read = [&](std::size_t at, int bytes) {
    return little ? littleEndian(b, at, bytes) : bigEndian(b, at, bytes);
  };
  const std::size_t ifd = read(4, 4);
  if (ifd + 2 > b.size()) return std::nullopt;
  const std::size_t entries = read(ifd, 2);
  std::uint64_t width = 0, height = 0;
  for (std::size_t e = 0; e < entries && ifd + 2 + 12 * (e + 1) <= b.size(); ++e) {
    const std::size_t entry = ifd + 2 + 12 * e;
    const std::uint32_t tag = read(entry, 2), type = read(entry + 2, 2);
    const std::uint32_t value = type == 3 ? read(entry + 8, 2) : read(entry + 8, 4);
    if (tag == 256) width = value;
    if (tag == 257) height = value;
  }
  return sizeOf(width, height);
}

std::optional<cv::Size> bmpSize(const std::string& b) {
  if (b.size() < 26) return std::nullopt;
  const auto height = static_cast<std::int32_t>(littleEndian(b, 22, 4));
  return sizeOf(littleEndian(b, 18, 4), height < 0 ? -static_cast<std::int64_t>(height) : height);
}

std::optional<cv::Size> webpSize(const std::string& b) {
  if (b.size() < 30) return std::nullopt;
  if (b.compare(12, 4, "VP8 ") == 0)
    return sizeOf(littleEndian(b, 26, 2) & 0x3fff, littleEndian(b, 28, 2) & 0x3fff);
  if (b.compare(12, 4, "VP8L") == 0) {
    const std::uint32_t bits = littleEndian(b, 21, 4);
    return sizeOf((bits & 0x3fff) + 1, ((bits >> 14) & 0x3fff) + 1);
  }
  if (b.compare(12, 4, "VP8X") == 0)
    return sizeOf(littleEndian(b, 24, 3) + 1, littleEndian(b, 27, 3) + 1);
  return std::nullopt;
}

// P1 to P6: "P6 # comment\n 640 480 ...".
std::optional<cv::Size> pnmSize(const std::string& b) {
  std::size_t at = 2;
  std::uint64_t numbers[2] = {0, 0};
  for (auto& number : numbers) {
    for (;;) {
      while (at < b.size() && std::isspace(static_cast<unsigned char>(b[at]))) ++at;
      if (at < b.size() && b[at] == '#') {
        while (at < b.size() && b[at] != '\n') ++at;
        continue;
      }
      break;
    }
    const std::size_t start = at;
    while (at < b.size() && b[at] >= '0' && b[at] <= '9' && at - start < 10)
      number = number * 10 + static_cast<std::uint64_t>(b[at++] - '0');
    if (at == start) return std::nullopt;
  }
  return sizeOf(numbers[0], numbers[1]);
}

}  // namespace

std::optional<cv::Size> imageSizeFromHeader(const std::string& b) {
  const auto starts = [&](const char* magic, std::size_t length) {
    return b.size() >= length && b.compare(0, length, magic, length) == 0;
  };
  if (starts("\x89PNG\r\n\x1a\n", 8)) return pngSize(b);
  if (starts("\xFF\xD8", 2)) return jpegSize(b);
  if (starts("II*\0", 4) || starts("MM\0*", 4)) return tiffSize(b);
  if (starts("BM", 2)) return bmpSize(b);
  if (starts("RIFF", 4) && b.size() >= 12 && b.compare(8, 4, "WEBP") == 0) return webpSize(b);
  if (b.size() > 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '6') return pnmSize(b);
  return std::nullopt;
}

std::optional<cv::Size> readImageSize(const std::string& path) {
  std::string head(64 << 10, '\0');
  std::ifstream file(path, std::ios::binary);
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(file.gcount()));
  return imageSizeFromHeader(head);
}

}  // namespace segscore
