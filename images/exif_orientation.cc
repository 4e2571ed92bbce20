#include "images/exif_orientation.h"

#include <cstdint>
#include <optional>

namespace segscore {

namespace {

// The block's numbers at any offset, in its byte order ("II" little-endian; "MM", or anything
// else, big-endian), nullopt where they do not lie wholly inside it.
class ExifBytes {
 public:
  ExifBytes(const unsigned char* data, std::size_t size) : data_(data), size_(size) {
    little_ = size > 0 && data[0] == 'I' && (size == 1 || data[1] == 'I');
  }
  std::optional<std::uint32_t> u16(std::uint64_t at) const { return number(at, 2); }
  std::optional<std::uint32_t> u32(std::uint64_t at) const { return number(at, 4); }
  std::size_t size() const { return size_; }

 private:
  std::optional<std::uint32_t> number(std::uint64_t at, int bytes) const {
    if (at + static_cast<std::uint64_t>(bytes) > size_) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
      value = (value << 8) | data_[at + static_cast<std::uint64_t>(little_ ? bytes - 1 - i : i)];
    return value;
  }

  const unsigned char* data_;
  std::size_t size_;
  bool little_ = false;
};

// Whether the values OpenCV reads for an entry of this tag lie inside the block: its reader
// stops at the first entry whose values do not. Strings (their count, and their offset when
// they do not fit in the entry) and rationals (counts of them at an offset, stepped in 32
// bits) are read; so are the short values of Orientation, ResolutionUnit and
// YCbCrPositioning.
bool entryReadable(const ExifBytes& b, std::uint64_t entry, std::uint32_t tag) {
  switch (tag) {
    case 0x010E:    // ImageDescription
    case 0x010F:    // Make
    case 0x0110:    // Model
    case 0x0131:    // Software
    case 0x0132:    // DateTime
    case 0x8298: {  // Copyright
      const auto count = b.u32(entry + 4);
      if (!count) return false;
      std::uint64_t at = 8;  // where a string of up to four bytes is taken to start
      if (*count > 4) {
        const auto offset = b.u32(entry + 8);
        if (!offset) return false;
        at = *offset;
      }
      return at <= b.size() && at + *count <= b.size();
    }
    case 0x0112:  // Orientation
    case 0x0128:  // ResolutionUnit
    case 0x0213:  // YCbCrPositioning
      return b.u16(entry + 8).has_value();
    case 0x011A:    // XResolution
    case 0x011B:    // YResolution
    case 0x013E:    // WhitePoint
    case 0x013F:    // PrimaryChromaticities
    case 0x0211:    // YCbCrCoefficients
    case 0x0214: {  // ReferenceBlackWhite
      const int rationals = tag == 0x013E                    ? 2
                            : tag == 0x0211                  ? 3
                            : tag == 0x013F || tag == 0x0214 ? 6
                                                             : 1;
      const auto offset = b.u32(entry + 8);
      if (!offset) return false;
      std::uint32_t at = *offset;
      for (int i = 0; i < rationals; ++i, at += 8)
        if (!b.u32(at) || !b.u32(std::uint64_t{at} + 4)) return false;
      return true;
    }
    default:
      return true;
  }
}

}  // namespace

int exifOrientation(const unsigned char* data, std::size_t size) {
  const ExifBytes b(data, size);
  const auto mark = b.u16(2);
  if (!mark || *mark != 0x2A) return 1;
  const auto directory = b.u32(4);
  if (!directory) return 1;
  const auto entries = b.u16(*directory);
  if (!entries) return 1;
  std::uint64_t entry = std::uint64_t{*directory} + 2;
  for (std::uint32_t e = 0; e < *entries; ++e, entry += 12) {
    const auto tag = b.u16(entry);
    if (!tag || !entryReadable(b, entry, *tag)) return 1;
    if (*tag == 0x0112) return static_cast<int>(*b.u16(entry + 8));
  }
  return 1;
}

void applyExifOrientation(int orientation, cv::Mat& image) {
  switch (orientation) {
    case 2:  // mirrored
      cv::flip(image, image, 1);
      break;
    case 3:  // upside down
      cv::flip(image, image, -1);
      break;
    case 4:  // upside down, mirrored
      cv::flip(image, image, 0);
      break;
    case 5:
      cv::transpose(image, image);
      break;
    case 6:
      cv::transpose(image, image);
      cv::flip(image, image, 1);
      break;
    case 7:
      cv::transpose(image, image);
      cv::flip(image, image, -1);
      break;
    case 8:
      cv::transpose(image, image);
      cv::flip(image, image, 0);
      break;
    default:
      break;
  }
}

}  // namespace segscore
