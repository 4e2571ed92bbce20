// PBM, PGM and PPM pages (P1 to P6), read as OpenCV's reader of them reads them: binary
// samples as they are (a maximum below 255 is not scaled up), text samples scaled to 255 by
// the maximum, 16-bit samples cut to their high byte, a number that runs into the file's end
// refused. Black-and-white and grey pages are read as one channel.
#include "images/image_decoders.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace segscore {

namespace {

// The file's bytes from its start, in blocks; reading past its end is an UnreadableImage.
class ByteStream {
 public:
  explicit ByteStream(const RegularFile& file) : file_(file), block_(64 << 10) {}

  int byte() {
    if (at_ == end_) refill();
    return static_cast<unsigned char>(block_[at_++]);
  }
  void bytes(unsigned char* out, std::size_t count) {
    while (count > 0) {
      if (at_ == end_) refill();
      const std::size_t n = std::min(count, end_ - at_);
      std::memcpy(out, block_.data() + at_, n);
      at_ += n;
      out += n;
      count -= n;
    }
  }

 private:
  void refill() {
    end_ = file_.readAt(offset_, block_.size(), block_.data());
    offset_ += end_;
    at_ = 0;
    if (end_ == 0) throw UnreadableImage("the file ends too soon");
  }

  const RegularFile& file_;
  std::vector<char> block_;
  std::uint64_t offset_ = 0;
  std::size_t at_ = 0, end_ = 0;
};

bool isSpace(int c) { return std::isspace(c) != 0; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

// A decimal number after blanks and "#" comments, and the one byte after it (unless
// mostDigits of it were read).
int readNumber(ByteStream& in, int mostDigits = 0) {
  int c = in.byte();
  while (!isDigit(c)) {
    if (c == '#') {
      do c = in.byte();
      while (c != '\n' && c != '\r');
      c = in.byte();
    } else if (isSpace(c)) {
      while (isSpace(c)) c = in.byte();
    } else {
      throw UnreadableImage("a character that is no number where a number should be");
    }
  }
  long long value = 0;
  int digits = 0;
  do {
    value = value * 10 + (c - '0');
    if (value > INT_MAX) throw UnreadableImage("a number too large");
    if (mostDigits != 0 && ++digits >= mostDigits) break;
    c = in.byte();
  } while (isDigit(c));
  return static_cast<int>(value);
}

}  // namespace

std::optional<DecodedImage> decodePnm(const RegularFile& file, const std::string&) {
  ByteStream in(file);
  if (in.byte() != 'P') return std::nullopt;
  const int kind = in.byte() - '0';
  // OpenCV's reader takes P1 to P6 followed by a blank, and no other reader such a file.
  if (kind < 1 || kind > 6 || !isSpace(in.byte())) throw UnreadableImage("");
  const int bitsPerPixel = kind == 1 || kind == 4 ? 1 : kind == 2 || kind == 5 ? 8 : 24;
  const bool binary = kind >= 4;
  const int width = readNumber(in), height = readNumber(in);
  const int maximum = bitsPerPixel == 1 ? 1 : readNumber(in);
  if (maximum > 65535 || width <= 0 || height <= 0 || maximum <= 0)
    throw UnreadableImage("a header without a size or a maximum sample value");
  refuseOversizedPage(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
  const bool sixteen = maximum > 255;
  const int channels = bitsPerPixel == 24 ? 3 : 1;
  const std::size_t samples = static_cast<std::size_t>(width) * channels;

  // Text samples, and black-and-white ones, are scaled through this table.
  unsigned char scaled[256] = {};
  if (!sixteen)
    for (int i = 0; i <= maximum; ++i)
      scaled[i] = static_cast<unsigned char>((i * 255 / maximum) ^ (bitsPerPixel == 1 ? 255 : 0));

  cv::Mat page(height, width, channels == 3 ? CV_8UC3 : CV_8UC1);
  const std::size_t pitch =
      bitsPerPixel == 1 ? (static_cast<std::size_t>(width) + 7) / 8 : samples * (sixteen ? 2 : 1);
  std::vector<unsigned char> row(std::max(pitch, samples));
  for (int y = 0; y < height; ++y) {
    unsigned char* out = page.ptr(y);
    if (bitsPerPixel == 1) {
      if (binary) {
        in.bytes(row.data(), pitch);
        for (int x = 0; x < width; ++x) out[x] = scaled[(row[x >> 3] >> (7 - (x & 7))) & 1];
      } else {
        for (int x = 0; x < width; ++x) out[x] = scaled[readNumber(in, 1) != 0 ? 1 : 0];
      }
      continue;
    }
    if (binary) {
      in.bytes(row.data(), pitch);
      if (sixteen)  // the high byte of each big-endian sample
        for (std::size_t i = 0; i < samples; ++i) row[i] = row[2 * i];
    } else {
      for (std::size_t i = 0; i < samples; ++i) {
        int value = readNumber(in);
        if (value > maximum) value = maximum;
        row[i] = sixteen ? static_cast<unsigned char>(value >> 8) : scaled[value];
      }
    }
    if (channels == 1) {
      std::memcpy(out, row.data(), samples);
    } else {
      for (int x = 0; x < width; ++x) {
        out[3 * x] = row[3 * x + 2];
        out[3 * x + 1] = row[3 * x + 1];
        out[3 * x + 2] = row[3 * x];
      }
    }
  }
  return DecodedImage{page, {}};
}

}  // namespace segscore
