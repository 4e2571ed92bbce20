#include "images/image_header.h"

#include "fileio/file_text.h"
#include "images/image_decoders.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace segscore {

namespace {

// The bytes of an image file, read at any offset. Offsets and lengths are 64-bit and checked
// against the end before anything is read, so that no value in a file can lead a reader
// outside it.
class Bytes {
 public:
  virtual ~Bytes() = default;
  virtual std::uint64_t size() const = 0;
  // The count bytes from at into out; false, reading nothing, unless all lie inside.
  virtual bool read(std::uint64_t at, std::size_t count, unsigned char* out) const = 0;

  // An unsigned number of bytes (1 to 4) at at, most significant byte first or last.
  std::optional<std::uint32_t> number(std::uint64_t at, int bytes, bool littleEndian) const {
    unsigned char b[4];
    if (!read(at, static_cast<std::size_t>(bytes), b)) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | b[littleEndian ? bytes - 1 - i : i];
    return value;
  }
  std::optional<std::uint32_t> big(std::uint64_t at, int bytes) const {
    return number(at, bytes, false);
  }
  std::optional<std::uint32_t> little(std::uint64_t at, int bytes) const {
    return number(at, bytes, true);
  }
  bool matches(std::uint64_t at, std::string_view text) const {
    std::string found(text.size(), '\0');
    return read(at, text.size(), reinterpret_cast<unsigned char*>(found.data())) && found == text;
  }
};

class MemoryBytes : public Bytes {
 public:
  explicit MemoryBytes(const std::string& bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool read(std::uint64_t at, std::size_t count, unsigned char* out) const override {
    if (at > bytes_.size() || count > bytes_.size() - at) return false;
    std::memcpy(out, bytes_.data() + at, count);
    return true;
  }

 private:
  const std::string& bytes_;
};

// A file's bytes: its first 64 KiB held (every header but a TIFF's directories and a PNG's
// later chunks lies there), the rest read where it is needed.
class FileBytes : public Bytes {
 public:
  explicit FileBytes(const RegularFile& file) : file_(file) {
    head_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), 64 << 10)));
    head_.resize(file.readAt(0, head_.size(), head_.data()));
  }
  std::uint64_t size() const override { return file_.size(); }
  bool read(std::uint64_t at, std::size_t count, unsigned char* out) const override {
    if (at > file_.size() || count > file_.size() - at) return false;
    if (at + count <= head_.size()) {
      std::memcpy(out, head_.data() + at, count);
      return true;
    }
    return file_.readAt(at, count, reinterpret_cast<char*>(out)) == count;
  }

 private:
  const RegularFile& file_;
  std::string head_;
};

// Each format's signature: its first bytes, and for WebP a second mark further on.
struct Signature {
  ImageFormat format;
  std::string_view magic;
  std::uint64_t secondAt = 0;
  std::string_view second;
};
constexpr Signature kSignatures[] = {
    {ImageFormat::kPng, std::string_view("\x89PNG\r\n\x1a\n", 8), 0, {}},
    {ImageFormat::kJpeg, std::string_view("\xFF\xD8\xFF", 3), 0, {}},
    {ImageFormat::kTiff, std::string_view("II*\0", 4), 0, {}},
    {ImageFormat::kTiff, std::string_view("MM\0*", 4), 0, {}},
    // BigTIFF, whose directories libtiff reads as well (the header's size is left to it).
    {ImageFormat::kTiff, std::string_view("II+\0", 4), 0, {}},
    {ImageFormat::kTiff, std::string_view("MM\0+", 4), 0, {}},
    {ImageFormat::kBmp, std::string_view("BM", 2), 0, {}},
    {ImageFormat::kWebP, std::string_view("RIFF", 4), 8, std::string_view("WEBP", 4)},
    {ImageFormat::kJpeg2000, std::string_view("\0\0\0\x0CjP  \r\n\x87\n", 12), 0, {}},
    {ImageFormat::kJpeg2000, std::string_view("\xFF\x4F\xFF\x51", 4), 0, {}},
    {ImageFormat::kOpenExr, std::string_view("\x76\x2F\x31\x01", 4), 0, {}},
    {ImageFormat::kSunRaster, std::string_view("\x59\xA6\x6A\x95", 4), 0, {}},
    {ImageFormat::kPam, "P7", 0, {}},
    {ImageFormat::kPfm, "PF", 0, {}},
    {ImageFormat::kPfm, "Pf", 0, {}},
    {ImageFormat::kRadianceHdr, "#?RADIANCE\n", 0, {}},
    {ImageFormat::kRadianceHdr, "#?RGBE\n", 0, {}},
    {ImageFormat::kDicom, std::string_view(), 128, "DICM"},
    {ImageFormat::kPnm, "P1", 0, {}},
    {ImageFormat::kPnm, "P2", 0, {}},
    {ImageFormat::kPnm, "P3", 0, {}},
    {ImageFormat::kPnm, "P4", 0, {}},
    {ImageFormat::kPnm, "P5", 0, {}},
    {ImageFormat::kPnm, "P6", 0, {}},
};

ImageFormat formatOf(const Bytes& b) {
  for (const Signature& s : kSignatures)
    if (b.matches(0, s.magic) && (s.second.empty() || b.matches(s.secondAt, s.second)))
      return s.format;
  return ImageFormat::kUnknown;
}

// XML's first "<" after a byte order mark (UTF-8, or UTF-16 either way) and blanks.
bool looksLikeXml(const Bytes& b) {
  std::uint64_t at = 0;
  int step = 1;           // bytes a character
  std::uint64_t low = 0;  // where a UTF-16 character's byte lies
  if (b.matches(0, "\xEF\xBB\xBF")) {
    at = 3;
  } else if (b.matches(0, "\xFF\xFE")) {
    at = 2, step = 2;
  } else if (b.matches(0, "\xFE\xFF")) {
    at = 2, step = 2, low = 1;
  }
  for (int blanks = 0; blanks < 4096; ++blanks, at += static_cast<std::uint64_t>(step)) {
    unsigned char c[2] = {0, 0};
    if (!b.read(at, static_cast<std::size_t>(step), c)) return false;
    if (step == 2 && c[1 - low] != 0) return false;
    const unsigned char ch = c[low];
    if (ch == '<') return true;
    if (ch != ' ' && ch != '\t' && ch != '\n' && ch != '\r') return false;
  }
  return false;
}

OtherFile otherFileOf(const Bytes& b) {
  if (looksLikeXml(b)) return OtherFile::kXml;
  if (b.matches(0, "%PDF-")) return OtherFile::kPdf;
  if (b.matches(0, "GIF87a") || b.matches(0, "GIF89a")) return OtherFile::kGif;
  return OtherFile::kNone;
}

std::optional<cv::Size> sizeOf(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff) return std::nullopt;
  return cv::Size(static_cast<int>(width), static_cast<int>(height));
}

std::optional<cv::Size> pngSize(const Bytes& b) {
  if (!b.matches(12, "IHDR")) return std::nullopt;
  const auto width = b.big(16, 4), height = b.big(20, 4);
  if (!width || !height) return std::nullopt;
  return sizeOf(*width, *height);
}

// The markers from the start of a JPEG up to its frame header; a file of more segments than
// this is left to the image library.
constexpr int kMostJpegSegments = 4096;

// The size in a JPEG's frame header, that header's marker (0xC0 to 0xCF) in frameMarker and
// its number of components in components.
std::optional<cv::Size> jpegSize(const Bytes& b, std::uint32_t* frameMarker = nullptr,
                                 std::uint32_t* components = nullptr) {
  std::uint64_t at = 2;
  for (int step = 0; step < kMostJpegSegments && at + 9 < b.size(); ++step) {
    const auto mark = b.big(at, 1), marker = b.big(at + 1, 1);
    if (!mark || !marker || *mark != 0xFF) return std::nullopt;
    if (*marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const bool frame =
        *marker >= 0xC0 && *marker <= 0xCF && *marker != 0xC4 && *marker != 0xC8 && *marker != 0xCC;
    if (frame) {
      const auto width = b.big(at + 7, 2), height = b.big(at + 5, 2);
      if (!width || !height) return std::nullopt;
      if (frameMarker != nullptr) *frameMarker = *marker;
      if (components != nullptr) *components = b.big(at + 9, 1).value_or(0);
      return sizeOf(*width, *height);
    }
    if (*marker == 0xD8 || (*marker >= 0xD0 && *marker <= 0xD7) || *marker == 0x01) {
      at += 2;
      continue;
    }
    const auto length = b.big(at + 2, 2);
    if (!length) return std::nullopt;
    at += 2 + *length;
  }
  return std::nullopt;
}

// A TIFF's first directory, and its entries as they are read.
struct TiffDirectory {
  bool little = false;
  std::uint64_t first = 0;    // the first entry's offset
  std::uint32_t entries = 0;  // entries declared; reading stops at the first cut off
};

std::optional<TiffDirectory> tiffDirectory(const Bytes& b) {
  TiffDirectory d;
  d.little = b.matches(0, "I");
  if (b.number(2, 2, d.little) != std::optional<std::uint32_t>(42)) return std::nullopt;  // BigTIFF
  const auto ifd = b.number(4, 4, d.little);
  if (!ifd) return std::nullopt;
  const auto entries = b.number(*ifd, 2, d.little);
  if (!entries) return std::nullopt;
  d.first = std::uint64_t{*ifd} + 2;
  d.entries = *entries;
  return d;
}

// One 12-byte directory entry: its tag, its type, and its value field read as a SHORT (its
// first two bytes) and as a LONG.
struct TiffEntry {
  std::uint32_t tag = 0, type = 0, shortValue = 0, longValue = 0;
  // The value as its type holds it: a SHORT (type 3), else a LONG.
  std::uint32_t value() const { return type == 3 ? shortValue : longValue; }
};

std::optional<TiffEntry> tiffEntry(const Bytes& b, const TiffDirectory& d, std::uint32_t e) {
  std::string raw(12, '\0');
  if (!b.read(d.first + 12 * std::uint64_t{e}, raw.size(),
              reinterpret_cast<unsigned char*>(raw.data())))
    return std::nullopt;
  const MemoryBytes entry(raw);
  TiffEntry t;
  t.tag = *entry.number(0, 2, d.little);
  t.type = *entry.number(2, 2, d.little);
  t.shortValue = *entry.number(8, 2, d.little);
  t.longValue = *entry.number(8, 4, d.little);
  return t;
}

std::optional<cv::Size> tiffSize(const Bytes& b) {
  const std::optional<TiffDirectory> d = tiffDirectory(b);
  if (!d) return std::nullopt;
  std::uint64_t width = 0, height = 0;
  for (std::uint32_t e = 0; e < d->entries; ++e) {
    const std::optional<TiffEntry> entry = tiffEntry(b, *d, e);
    if (!entry) break;
    if (entry->tag == 256) width = entry->value();
    if (entry->tag == 257) height = entry->value();
  }
  return sizeOf(width, height);
}

std::optional<cv::Size> bmpSize(const Bytes& b) {
  // An OS/2 bitmap's 12-byte header holds 16-bit sides.
  if (b.little(14, 4) == std::optional<std::uint32_t>(12)) {
    const auto width = b.little(18, 2), height = b.little(20, 2);
    if (!width || !height) return std::nullopt;
    return sizeOf(*width, *height);
  }
  const auto width = b.little(18, 4), raw = b.little(22, 4);
  if (!width || !raw) return std::nullopt;
  const auto height = static_cast<std::int32_t>(*raw);
  return sizeOf(*width, height < 0 ? -static_cast<std::int64_t>(height) : height);
}

std::optional<cv::Size> webpSize(const Bytes& b) {
  if (b.size() < 30) return std::nullopt;
  if (b.matches(12, "VP8 ")) return sizeOf(*b.little(26, 2) & 0x3fff, *b.little(28, 2) & 0x3fff);
  if (b.matches(12, "VP8L")) {
    const std::uint32_t bits = *b.little(21, 4);
    return sizeOf((bits & 0x3fff) + 1, ((bits >> 14) & 0x3fff) + 1);
  }
  if (b.matches(12, "VP8X")) return sizeOf(*b.little(24, 3) + 1, *b.little(27, 3) + 1);
  return std::nullopt;
}

// P1 to P6: "P6 # comment\n 640 480 ...", read from the first 64 KiB.
std::optional<cv::Size> pnmSize(const Bytes& b) {
  std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(b.size(), 64 << 10)), '\0');
  b.read(0, head.size(), reinterpret_cast<unsigned char*>(head.data()));
  std::size_t at = 2;
  std::uint64_t numbers[2] = {0, 0};
  for (auto& number : numbers) {
    for (;;) {
      while (at < head.size() && std::isspace(static_cast<unsigned char>(head[at]))) ++at;
      if (at < head.size() && head[at] == '#') {
        while (at < head.size() && head[at] != '\n') ++at;
        continue;
      }
      break;
    }
    const std::size_t start = at;
    while (at < head.size() && head[at] >= '0' && head[at] <= '9' && at - start < 10)
      number = number * 10 + static_cast<std::uint64_t>(head[at++] - '0');
    if (at == start) return std::nullopt;
  }
  return sizeOf(numbers[0], numbers[1]);
}

// P7: its WIDTH and HEIGHT lines, read from the first 64 KiB.
std::optional<cv::Size> pamSize(const Bytes& b) {
  std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(b.size(), 64 << 10)), '\0');
  b.read(0, head.size(), reinterpret_cast<unsigned char*>(head.data()));
  const std::optional<PamHeader> header = parsePamHeader(head);
  if (!header) return std::nullopt;
  return sizeOf(header->width, header->height);
}

// The chunks looked at before a PNG's first IDAT; a file of more is taken to record none.
constexpr int kMostPngChunks = 100000;

// A PNG's pHYs chunk, in pixels per metre; 0 when it has none before its image data.
double pngDotsPerInch(const Bytes& b) {
  std::uint64_t at = 8;
  for (int chunk = 0; chunk < kMostPngChunks && at + 12 <= b.size(); ++chunk) {
    const auto length = b.big(at, 4);
    if (!length) return 0;
    if (b.matches(at + 4, "pHYs") && *length >= 9 && at + 17 <= b.size()) {
      const auto perMetre = b.big(at + 8, 4), unit = b.big(at + 16, 1);
      return *unit == 1 ? *perMetre * 0.0254 : 0;
    }
    if (b.matches(at + 4, "IDAT") || b.matches(at + 4, "IEND")) return 0;
    at += 12 + std::uint64_t{*length};
  }
  return 0;
}

// A JPEG's JFIF APP0 density; 0 when it gives none in inches or centimetres.
double jpegDotsPerInch(const Bytes& b) {
  if (b.size() < 18 || !b.matches(6, std::string_view("JFIF\0", 5))) return 0;
  const std::uint32_t unit = *b.big(13, 1);
  const double density = *b.big(14, 2);
  return unit == 1 ? density : unit == 2 ? density * 2.54 : 0;
}

// A TIFF's XResolution in its ResolutionUnit (inch, or centimetre); 0 when it has none or its
// first directory is cut off.
double tiffDotsPerInch(const Bytes& b) {
  const std::optional<TiffDirectory> d = tiffDirectory(b);
  if (!d) return 0;
  double resolution = 0;
  std::uint32_t unit = 2;
  for (std::uint32_t e = 0; e < d->entries; ++e) {
    const std::optional<TiffEntry> entry = tiffEntry(b, *d, e);
    if (!entry) return 0;
    if (entry->tag == 282) {
      // A RATIONAL: the offset of two LONGs, numerator and denominator.
      const auto numerator = b.number(entry->longValue, 4, d->little);
      const auto denominator = b.number(std::uint64_t{entry->longValue} + 4, 4, d->little);
      if (!numerator || !denominator) return 0;
      if (*denominator > 0) resolution = static_cast<double>(*numerator) / *denominator;
    } else if (entry->tag == 296) {
      unit = entry->shortValue;
    }
  }
  return unit == 2 ? resolution : unit == 3 ? resolution * 2.54 : 0;
}

ImageHeader headerOf(const Bytes& b) {
  ImageHeader header;
  header.format = formatOf(b);
  switch (header.format) {
    case ImageFormat::kPng:
      header.size = pngSize(b);
      header.mostPixelsPerByte = 8256;
      header.dotsPerInch = pngDotsPerInch(b);
      break;
    case ImageFormat::kJpeg: {
      std::uint32_t frame = 0, components = 0;
      header.size = jpegSize(b, &frame, &components);
      // SOF2, SOF6, SOF10 and SOF14 are progressive.
      if (header.size && (frame & 3) == 2)
        header.decodingBytesPerPixel = 2 * std::uint64_t{components} + 3;
      header.dotsPerInch = jpegDotsPerInch(b);
      // SOF9 and above code arithmetically; SOF0 to SOF7 with Huffman tables.
      if (header.size && frame <= 0xC7) header.mostPixelsPerByte = 512;
      break;
    }
    case ImageFormat::kTiff:
      header.size = tiffSize(b);
      header.dotsPerInch = tiffDotsPerInch(b);
      break;
    case ImageFormat::kBmp: {
      header.size = bmpSize(b);
      // Uncompressed (BI_RGB, BI_BITFIELDS), or an OS/2 bitmap, which has no compression.
      const auto headerSize = b.little(14, 4), compression = b.little(30, 4);
      if (headerSize == std::optional<std::uint32_t>(12) ||
          (compression && (*compression == 0 || *compression == 3)))
        header.mostPixelsPerByte = 8;
      break;
    }
    case ImageFormat::kWebP:
      header.size = webpSize(b);
      break;
    case ImageFormat::kPnm:
      header.size = pnmSize(b);
      header.mostPixelsPerByte = b.matches(1, "4") ? 8 : 1;
      break;
    case ImageFormat::kPam:
      header.size = pamSize(b);
      header.mostPixelsPerByte = 1;
      break;
    case ImageFormat::kUnknown:
      header.other = otherFileOf(b);
      break;
    default:  // read by the image codecs module only
      break;
  }
  if (!(header.dotsPerInch > 0)) header.dotsPerInch = 0;
  return header;
}

}  // namespace

const char* imageFormatName(ImageFormat format) {
  switch (format) {
    case ImageFormat::kPng:
      return "PNG";
    case ImageFormat::kJpeg:
      return "JPEG";
    case ImageFormat::kTiff:
      return "TIFF";
    case ImageFormat::kBmp:
      return "BMP";
    case ImageFormat::kWebP:
      return "WebP";
    case ImageFormat::kPnm:
      return "PNM";
    case ImageFormat::kJpeg2000:
      return "JPEG 2000";
    case ImageFormat::kOpenExr:
      return "OpenEXR";
    case ImageFormat::kSunRaster:
      return "Sun raster";
    case ImageFormat::kPam:
      return "PAM";
    case ImageFormat::kPfm:
      return "PFM";
    case ImageFormat::kRadianceHdr:
      return "Radiance HDR";
    case ImageFormat::kDicom:
      return "DICOM";
    case ImageFormat::kUnknown:
      break;
  }
  return "";
}

ImageHeader imageHeaderOf(const std::string& bytes) { return headerOf(MemoryBytes(bytes)); }

ImageHeader readImageHeader(const std::string& path) {
  const RegularFile file(path);
  return headerOf(FileBytes(file));
}

ImageHeader readImageHeader(const RegularFile& file) { return headerOf(FileBytes(file)); }

std::optional<cv::Size> imageSizeFromHeader(const std::string& bytes) {
  return imageHeaderOf(bytes).size;
}

std::optional<cv::Size> readImageSize(const std::string& path) {
  try {
    return readImageHeader(path).size;
  } catch (const std::runtime_error&) {
    return std::nullopt;  // the image library's read then says what is wrong
  }
}

double recordedDotsPerInch(const std::string& path) {
  const double dpi = readImageHeader(path).dotsPerInch;
  if (!(dpi > 0)) throw std::runtime_error(path + ": records no resolution (give one with --dpi)");
  return dpi;
}

}  // namespace segscore
