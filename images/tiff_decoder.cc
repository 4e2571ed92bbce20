// TIFF pages through libtiff, read as OpenCV's TIFF reader reads them for a colour read:
// every strip or tile through libtiff's RGBA interface (which expands 1-bit, palette, 16-bit,
// YCbCr, CMYK and every compression libtiff has, and applies part of the orientation),
// placed row by row as OpenCV places them. A grey page (black is zero, or white is) is read as
// its one channel, which that interface repeats three times. Variants OpenCV reads another way
// or refuses are declined.
#include "images/image_decoders.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <tiffio.h>

namespace segscore {

namespace {

struct TiffSource {
  const RegularFile* file = nullptr;
  std::uint64_t at = 0;
  std::string error;      // libtiff's last error
  std::string readError;  // the system's, when the file could not be read
};

tmsize_t tiffRead(thandle_t handle, void* out, tmsize_t count) {
  auto* source = static_cast<TiffSource*>(handle);
  if (count <= 0) return 0;
  try {
    const std::size_t got =
        source->file->readAt(source->at, static_cast<std::size_t>(count), static_cast<char*>(out));
    source->at += got;
    return static_cast<tmsize_t>(got);
  } catch (const std::exception& e) {
    source->readError = e.what();
    return -1;
  }
}

tmsize_t tiffWrite(thandle_t, void*, tmsize_t) { return 0; }

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
  auto* source = static_cast<TiffSource*>(handle);
  switch (whence) {
    case SEEK_SET:
      source->at = offset;
      break;
    case SEEK_CUR:
      source->at += offset;
      break;
    case SEEK_END:
      source->at = source->file->size() + offset;
      break;
    default:
      return static_cast<toff_t>(-1);
  }
  return source->at;
}

int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t handle) { return static_cast<TiffSource*>(handle)->file->size(); }
int tiffMap(thandle_t, void**, toff_t*) { return 0; }
void tiffUnmap(thandle_t, void*, toff_t) {}

int tiffErrorHandler(TIFF*, void* user, const char* module, const char* format, va_list args) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  auto* source = static_cast<TiffSource*>(user);
  source->error = (module != nullptr && *module != '\0' ? std::string(module) + ": " : "") + text;
  return 1;  // handled: nothing on standard error
}

int tiffWarningHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

TiffHandle openTiff(TiffSource& source) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, tiffErrorHandler, &source);
  TIFFOpenOptionsSetWarningHandlerExtR(options, tiffWarningHandler, &source);
  // "m": read through the procedures below, never a mapping of the file.
  TIFF* tif = TIFFClientOpenExt("page", "rm", &source, tiffRead, tiffWrite, tiffSeek, tiffClose,
                                tiffSize, tiffMap, tiffUnmap, options);
  TIFFOpenOptionsFree(options);
  return TiffHandle(tif);
}

[[noreturn]] void unreadable(const TiffSource& source, const std::string& fallback) {
  if (!source.readError.empty()) throw FileReadError(source.readError);
  throw UnreadableImage(source.error.empty() ? fallback : source.error);
}

}  // namespace

std::optional<DecodedImage> decodeTiff(const RegularFile& file) {
  TiffSource source;
  source.file = &file;
  const TiffHandle tif = openTiff(source);
  if (!tif) unreadable(source, "");
  TIFF* t = tif.get();

  std::uint32_t width = 0, height = 0;
  std::uint16_t photometric = 0;
  if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height) ||
      !TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric))
    return std::nullopt;
  const bool grey = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
  std::uint16_t bits = 0, samples = 0, sampleFormat = SAMPLEFORMAT_UINT;
  if (!TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits)) bits = 1;
  if (!TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &samples)) samples = grey ? 1 : 3;
  TIFFGetField(t, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
  // The kinds OpenCV reads through the RGBA interface for a colour read; the others (float
  // and 32-bit samples, LogLuv, more than four samples, 2- and 4-bit grey) go to the codecs.
  const bool kindRead =
      (bits == 1 || bits == 8 || bits == 16 || (bits == 4 && photometric == PHOTOMETRIC_PALETTE)) &&
      sampleFormat == SAMPLEFORMAT_UINT && samples >= 1 && samples <= 4 &&
      photometric != PHOTOMETRIC_LOGLUV && photometric != PHOTOMETRIC_LOGL;
  if (!kindRead || width == 0 || height == 0 || width > std::numeric_limits<int>::max() ||
      height > std::numeric_limits<int>::max())
    return std::nullopt;

  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetField(t, TIFFTAG_ORIENTATION, &orientation);
  const bool tiled = TIFFIsTiled(t) != 0;
  std::uint32_t tileWidth = width, tileHeight = 0;
  if (tiled) {
    if (!TIFFGetField(t, TIFFTAG_TILEWIDTH, &tileWidth) ||
        !TIFFGetField(t, TIFFTAG_TILELENGTH, &tileHeight))
      return std::nullopt;
  } else {
    TIFFGetField(t, TIFFTAG_ROWSPERSTRIP, &tileHeight);
  }
  if (tileWidth == 0) tileWidth = width;
  if (tileHeight == 0 || (!tiled && tileHeight == std::numeric_limits<std::uint32_t>::max()))
    tileHeight = height;
  // OpenCV reads a tile (or strip) of a gigabyte or more of RGBA otherwise, or refuses it.
  const std::uint64_t tileBytes = std::uint64_t{tileWidth} * tileHeight * 4;
  if (tileWidth > (1u << 24) || tileHeight > (1u << 24) ||
      tileBytes >= (std::uint64_t{1} << 30) * 95 / 100)
    return std::nullopt;
  // A strip taller than the page holds the page: its rows beyond are never there.
  if (!tiled && tileHeight > height) tileHeight = height;

  char message[1024] = "";
  if (!TIFFRGBAImageOK(t, message)) unreadable(source, message);

  const auto directories = TIFFNumberOfDirectories(t);
  cv::Mat page(static_cast<int>(height), static_cast<int>(width), grey ? CV_8UC1 : CV_8UC3);
  std::vector<std::uint32_t> buffer(static_cast<std::size_t>(tileWidth) * tileHeight);
  const bool flipped = orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_BOTLEFT;
  const int h = static_cast<int>(height), w = static_cast<int>(width);
  for (int y = 0; y < h; y += static_cast<int>(tileHeight)) {
    const int rows = std::min(static_cast<int>(tileHeight), h - y);
    const int top = flipped ? h - y - rows : y;
    for (int x = 0; x < w; x += static_cast<int>(tileWidth)) {
      const int columns = std::min(static_cast<int>(tileWidth), w - x);
      const std::uint32_t* start = buffer.data();
      if (!tiled) {
        if (!TIFFReadRGBAStrip(t, static_cast<std::uint32_t>(y), buffer.data()))
          unreadable(source, "cannot read a strip");
      } else {
        if (!TIFFReadRGBATile(t, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                              buffer.data()))
          unreadable(source, "cannot read a tile");
        // A tile is filled from the bottom up.
        start += static_cast<std::size_t>(static_cast<int>(tileHeight) - rows) * tileWidth;
      }
      for (int i = 0; i < rows; ++i) {
        const std::uint32_t* in = start + static_cast<std::size_t>(i) * tileWidth;
        unsigned char* out =
            page.ptr(top + rows - i - 1) + static_cast<std::size_t>(x) * page.channels();
        if (grey) {
          for (int c = 0; c < columns; ++c) out[c] = static_cast<unsigned char>(TIFFGetR(in[c]));
        } else {
          for (int c = 0; c < columns; ++c, out += 3) {
            out[0] = static_cast<unsigned char>(TIFFGetB(in[c]));
            out[1] = static_cast<unsigned char>(TIFFGetG(in[c]));
            out[2] = static_cast<unsigned char>(TIFFGetR(in[c]));
          }
        }
      }
    }
  }
  buffer = {};
  // The RGBA interface flips rows and columns as the orientation says, but leaves a page
  // turned on its side as it is: OpenCV transposes it.
  switch (orientation) {
    case ORIENTATION_RIGHTTOP:
    case ORIENTATION_LEFTBOT:
      cv::flip(page, page, -1);
      cv::transpose(page, page);
      break;
    case ORIENTATION_LEFTTOP:
    case ORIENTATION_RIGHTBOT:
      cv::transpose(page, page);
      break;
    default:
      break;
  }
  DecodedImage decoded{page, {}};
  if (directories > 1)
    decoded.warnings.push_back("a TIFF of " + std::to_string(directories) +
                               " pages: only the first is evaluated");
  return decoded;
}

}  // namespace segscore
