#include "images/image_resolution.h"

#include "fileio/file_text.h"

#include <cstdint>
#include <stdexcept>

namespace segscore {

namespace {

// Only the headers are read: the resolution is a few bytes the image libraries do not
// hand on (OpenCV's imread drops it).

std::uint32_t bigEndian(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int k = 0; k < bytes; ++k) value = value << 8 | static_cast<unsigned char>(b[at + k]);
  return value;
}

std::uint32_t tiffNumber(const std::string& b, std::size_t at, int bytes, bool little) {
  if (!little) return bigEndian(b, at, bytes);
  std::uint32_t value = 0;
  for (int k = bytes - 1; k >= 0; --k) value = value << 8 | static_cast<unsigned char>(b[at + k]);
  return value;
}

// A PNG's pHYs chunk, in pixels per metre; 0 when it has none.
double pngDotsPerInch(const std::string& b) {
  for (std::size_t at = 8; at + 12 <= b.size();) {
    const std::uint32_t length = bigEndian(b, at, 4);
    const std::string type = b.substr(at + 4, 4);
    if (type == "pHYs" && length >= 9 && at + 17 <= b.size())
      return b[at + 16] == 1 ? bigEndian(b, at + 8, 4) * 0.0254 : 0;
    if (type == "IDAT" || type == "IEND") return 0;
    at += 12 + static_cast<std::size_t>(length);
  }
  return 0;
}

// A JPEG's JFIF APP0 density; 0 when it gives none in inches or centimetres.
double jpegDotsPerInch(const std::string& b) {
  if (b.size() < 18 || b.compare(6, 5, std::string("JFIF\0", 5)) != 0) return 0;
  const int unit = static_cast<unsigned char>(b[13]);
  const double density = bigEndian(b, 14, 2);
  return unit == 1 ? density : unit == 2 ? density * 2.54 : 0;
}

// A TIFF's XResolution in its ResolutionUnit (inch, or centimetre); 0 when it has none.
double tiffDotsPerInch(const std::string& b) {
  const bool little = b[0] == 'I';
  const std::uint32_t ifd = tiffNumber(b, 4, 4, little);
  if (ifd + 2 > b.size()) return 0;
  const std::uint32_t entries = tiffNumber(b, ifd, 2, little);
  double resolution = 0;
  int unit = 2;
  for (std::uint32_t e = 0; e < entries; ++e) {
    const std::size_t at = ifd + 2 + 12 * e;
    if (at + 12 > b.size()) return 0;
    const std::uint32_t tag = tiffNumber(b, at, 2, little);
    if (tag == 282) {
      const std::uint32_t offset = tiffNumber(b, at + 8, 4, little);
      if (offset + 8 > b.size()) return 0;
      const double denominator = tiffNumber(b, offset + 4, 4, little);
      if (denominator > 0) resolution = tiffNumber(b, offset, 4, little) / denominator;
    } else if (tag == 296) {
      unit = static_cast<int>(tiffNumber(b, at + 8, 2, little));
    }
  }
  return unit == 2 ? resolution : unit == 3 ? resolution * 2.54 : 0;
}

}  // namespace

double recordedDotsPerInch(const std::string& path) {
  const std::string bytes = readFileText(path);
  double dpi = 0;
  if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0)
    dpi = pngDotsPerInch(bytes);
  else if (bytes.compare(0, 2, "\xff\xd8") == 0)
    dpi = jpegDotsPerInch(bytes);
  else if (bytes.size() >= 8 &&
           (bytes.compare(0, 4, "II*\0", 4) == 0 || bytes.compare(0, 4, "MM\0*", 4) == 0))
    dpi = tiffDotsPerInch(bytes);
  if (!(dpi > 0)) throw std::runtime_error(path + ": records no resolution (give one with --dpi)");
  return dpi;
}

}  // namespace segscore
