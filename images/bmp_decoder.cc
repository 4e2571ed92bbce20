// BMP pages, uncompressed, read as OpenCV's BMP reader reads them: 1, 4 and 8 bits through
// their palette (a palette of greys read as one channel), 16 bits as 5-5-5 or 5-6-5 without
// rounding up, 24 bits as they are, 32 bits with the fourth byte dropped; rows bottom-up
// unless the height is negative. Run-length coded files, 32 bits with other masks and
// anything OpenCV refuses are declined.
#include "images/image_decoders.h"

#include <cstring>

namespace segscore {

namespace {

// Each byte is widened before its shift, so the top byte cannot overflow an int, and the result
// does not depend on the machine's byte order: 36 00 00 00 gives 0x36, 54.
std::uint32_t little32(const unsigned char* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}
std::uint32_t little16(const unsigned char* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8);
}

// Reads count bytes at offset, or UnreadableImage where the file ends first.
void readExactly(const RegularFile& file, std::uint64_t offset, std::size_t count,
                 unsigned char* out) {
  if (file.readAt(offset, count, reinterpret_cast<char*>(out)) != count)
    throw UnreadableImage("the file ends too soon");
}

// The members follow the file's byte order, and the zero defaults make every palette entry the
// file does not supply black.
struct BmpColour {
  unsigned char b = 0, g = 0, r = 0;
};

}  // namespace

// Returns nullopt for a variant it declines and throws UnreadableImage when palette, masks or rows
// are cut short. The path is not needed, but the parameter keeps the signature shared with the
// other decoders.
std::optional<DecodedImage> decodeBmp(const RegularFile& file, const std::string&) {
  unsigned char head[66] = {};
  const std::size_t got = file.readAt(0, sizeof head, reinterpret_cast<char*>(head));
  // Eighteen bytes cover the 14-byte file header and the header size after it, both read next.
  if (got < 18 || head[0] != 'B' || head[1] != 'M') return std::nullopt;
  const std::uint32_t dataOffset = little32(head + 10);
  const std::uint32_t headerSize = little32(head + 14);
  if (headerSize == 0 || headerSize > 0x7fffffffu) return std::nullopt;

  std::int64_t width = 0, height = 0;
  int bits = 0;
  std::uint32_t compression = 0, coloursUsed = 0;
  int paletteEntryBytes = 4;
  if (headerSize >= 36) {
    if (got < 50) return std::nullopt;
    // The signed cast lets a height of 0xffffffff arrive as -1, a single row stored top-down.
    width = static_cast<std::int32_t>(little32(head + 18));
    height = static_cast<std::int32_t>(little32(head + 22));
    // The upper half of this word is the 16-bit depth at offset 28.
    bits = static_cast<int>(little32(head + 26) >> 16);
    compression = little32(head + 30);
    coloursUsed = little32(head + 46);
  } else if (headerSize == 12) {
    if (got < 26) return std::nullopt;
    // The 12-byte header holds unsigned 16-bit sizes, so its rows are always bottom-up, and its
    // palette entries have no fourth byte.
    width = little16(head + 18);
    height = little16(head + 20);
    bits = static_cast<int>(little32(head + 22) >> 16);
    paletteEntryBytes = 3;
  } else {
    return std::nullopt;
  }
  // Uncompressed (0) in every depth, or 16 and 32 bits with bit fields (3).
  const bool plain = compression == 0 && (bits == 1 || bits == 4 || bits == 8 || bits == 16 ||
                                          bits == 24 || bits == 32);
  const bool fields = compression == 3 && (bits == 16 || bits == 32) && headerSize >= 36;
  // INT32_MIN is declined because its negation would not fit the int h below.
  if (width <= 0 || height == 0 || height == INT32_MIN || (!plain && !fields)) return std::nullopt;
  const bool bottomUp = height > 0;
  if (height < 0) height = -height;
  // This comes after the sign is dropped and before the page is allocated.
  refuseOversizedPage(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));

  const std::uint64_t paletteAt = 14 + std::uint64_t{headerSize};
  BmpColour palette[256];
  bool grey = false;
  if (bits <= 8) {
    // A count of 0 means a full palette: 16 entries at 4 bits. A stated count may exceed what the
    // depth can index, but not the 256 slots.
    const std::uint32_t entries =
        paletteEntryBytes == 3 || coloursUsed == 0 ? (1u << bits) : coloursUsed;
    if (entries > 256) return std::nullopt;
    std::vector<unsigned char> raw(static_cast<std::size_t>(entries) * paletteEntryBytes);
    readExactly(file, paletteAt, raw.size(), raw.data());
    for (std::uint32_t i = 0; i < entries; ++i) {
      const unsigned char* e = raw.data() + static_cast<std::size_t>(i) * paletteEntryBytes;
      palette[i] = BmpColour{e[0], e[1], e[2]};
    }
    grey = true;
    // Tests every entry a pixel can index, so colours beyond that do not matter, and the black
    // ones left by a short palette keep a grey page grey.
    for (int i = 0; i < (1 << bits); ++i)
      grey = grey && palette[i].b == palette[i].g && palette[i].b == palette[i].r;
  }
  bool is555 = bits == 16 && compression == 0;
  if (bits == 16 && compression == 3) {
    unsigned char masks[12];
    readExactly(file, paletteAt, sizeof masks, masks);
    const std::uint32_t red = little32(masks), green = little32(masks + 4),
                        blue = little32(masks + 8);
    if (blue == 0x1f && green == 0x3e0 && red == 0x7c00)
      is555 = true;
    else if (!(blue == 0x1f && green == 0x7e0 && red == 0xf800))
      return std::nullopt;
  }
  if (bits == 32 && compression == 3) {
    // Masks of the plain byte order only; they follow a 40-byte header or lie in a longer one.
    if (got < 66 || little32(head + 54) != 0xff0000 || little32(head + 58) != 0xff00 ||
        little32(head + 62) != 0xff)
      return std::nullopt;
  }

  const int w = static_cast<int>(width), h = static_cast<int>(height);
  // Rows are padded to a multiple of four bytes: 3 pixels of 24 bits take 9 bytes, so the pitch is
  // 12.
  const std::size_t pitch = ((static_cast<std::size_t>(w) * bits + 7) / 8 + 3) & ~std::size_t{3};
  cv::Mat page(h, w, grey ? CV_8UC1 : CV_8UC3);
  // Reads about 1 MiB at a time, but at least one row: a pitch of 3000 gives 349 rows.
  const std::size_t batchRows = std::max<std::size_t>(1, (1 << 20) / pitch);
  std::vector<unsigned char> rows(batchRows * pitch);
  for (int r = 0; r < h; r += static_cast<int>(batchRows)) {
    const int count = std::min(h - r, static_cast<int>(batchRows));
    readExactly(file, dataOffset + static_cast<std::uint64_t>(r) * pitch,
                static_cast<std::size_t>(count) * pitch, rows.data());
    for (int k = 0; k < count; ++k) {
      const unsigned char* in = rows.data() + static_cast<std::size_t>(k) * pitch;
      // In a bottom-up page of 10 rows, the first row in the file becomes row 9.
      unsigned char* out = page.ptr(bottomUp ? h - 1 - (r + k) : r + k);
      if (bits <= 8) {
        const int perByte = 8 / bits, mask = (1 << bits) - 1;
        for (int x = 0; x < w; ++x) {
          // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
          // 0.
          const int shift = 8 - bits * (x % perByte + 1);
          const BmpColour& c = palette[(in[x / perByte] >> shift) & mask];
          if (grey) {
            out[x] = c.b;
          } else {
            out[3 * x] = c.b;
            out[3 * x + 1] = c.g;
            out[3 * x + 2] = c.r;
          }
        }
      } else if (bits == 16) {
        for (int x = 0; x < w; ++x, out += 3) {
          const std::uint32_t t = little16(in + 2 * x);
          // The low bits stay zero, so a full 5-bit value of 31 becomes 248, not 255, and a full
          // 6-bit green becomes 252.
          out[0] = static_cast<unsigned char>((t << 3) & 0xf8);
          out[1] = static_cast<unsigned char>(is555 ? (t >> 2) & 0xf8 : (t >> 3) & 0xfc);
          out[2] = static_cast<unsigned char>(is555 ? (t >> 7) & 0xf8 : (t >> 8) & 0xf8);
        }
      } else if (bits == 24) {
        // The bytes are already in blue, green, red order; copying w * 3 of them leaves out the
        // row's padding.
        std::memcpy(out, in, static_cast<std::size_t>(w) * 3);
      } else {
        for (int x = 0; x < w; ++x, out += 3) {
          out[0] = in[4 * x];
          out[1] = in[4 * x + 1];
          out[2] = in[4 * x + 2];
        }
      }
    }
  }
  return DecodedImage{page, {}};
}

}  // namespace segscore
