/*
 * Turns a cv::Mat into the bytes of a PNG, JPEG or WebP file held in memory, and picks the format
 * from a path's extension. encodePicture hands the picture to one encoder per format, and each
 * throws std::runtime_error when its library reports a failure. libpng and libjpeg report errors
 * through callbacks that must not return, so their encoders pair a sink, holding the message and a
 * jmp_buf, with a writer whose destructor destroys the library's struct. The function that calls
 * setjmp is separate from the one that owns these objects, so they are still destroyed normally
 * after a jump.
 */
#include "images/picture_files.h"

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE first
#include <cstdlib>
#include <jpeglib.h>
#include <png.h>
#include <stdexcept>
#include <vector>
#include <webp/encode.h>
#include <zlib.h>

namespace segscore {

namespace {

struct PngSink {
  std::string bytes;
  std::string error;
  std::jmp_buf jump;
};

void pngAppend(png_structp png, png_bytep data, png_size_t length) {
  static_cast<PngSink*>(png_get_io_ptr(png))->bytes.append(reinterpret_cast<char*>(data), length);
}

void pngFlush(png_structp) {}

[[noreturn]] void pngWriteError(png_structp png, png_const_charp message) {
  // libpng must not get control back after an error. The jump lands in writePng, which returns
  // false, and encodePng then throws with the message saved here.
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  sink->error = message;
  std::longjmp(sink->jump, 1);
}

void pngWriteWarning(png_structp, png_const_charp) {}

struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  // libpng accepts null pointers here, so this also serves when one of the create calls failed.
  ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

// The calls OpenCV's PNG writer makes for an 8-bit picture with a strategy and no level
// given: one row filter, the lowest compression level, and zlib's default strategy rather than
// run-length only (quicker, and half the size, on overlays). Only objects outside this frame
// are touched after setjmp.
bool writePng(PngWriter& w, PngSink& sink, const cv::Mat& picture, std::vector<png_bytep>& rows) {
  if (setjmp(sink.jump) != 0) return false;
  png_set_write_fn(w.png, &sink, pngAppend, pngFlush);
  png_set_filter(w.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_level(w.png, Z_BEST_SPEED);
  png_set_compression_strategy(w.png, Z_DEFAULT_STRATEGY);
  png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(picture.cols),
               static_cast<png_uint_32>(picture.rows), 8,
               picture.channels() == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(w.png, w.info);
  // OpenCV keeps blue first and PNG stores red first, so libpng swaps the samples as it writes.
  // Grey rows are unaffected.
  png_set_bgr(w.png);
  rows.resize(static_cast<std::size_t>(picture.rows));
  // ptr(y) follows the matrix's stride, so a picture that is a view into a larger one works too.
  // The const_cast only satisfies libpng's signature.
  for (int y = 0; y < picture.rows; ++y)
    rows[static_cast<std::size_t>(y)] = const_cast<uchar*>(picture.ptr(y));
  png_write_image(w.png, rows.data());
  png_write_end(w.png, w.info);
  return true;
}

std::string encodePng(const cv::Mat& picture) {
  // Declared before w, so it is destroyed after the libpng struct that points to it.
  PngSink sink;
  PngWriter w;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, pngWriteError, pngWriteWarning);
  if (w.png == nullptr) throw std::bad_alloc();
  w.info = png_create_info_struct(w.png);
  if (w.info == nullptr) throw std::bad_alloc();
  std::vector<png_bytep> rows;
  if (!writePng(w, sink, picture, rows)) throw std::runtime_error("PNG: " + sink.error);
  // A member of a local is not moved implicitly on return; without std::move the whole file would
  // be copied.
  return std::move(sink.bytes);
}

struct JpegSink {
  // Must stay the first member: jpegWriteError casts libjpeg's pointer to the manager back to a
  // JpegSink.
  jpeg_error_mgr manager{};
  std::jmp_buf jump;
  std::string error;
};

[[noreturn]] void jpegWriteError(j_common_ptr cinfo) {
  auto* sink = reinterpret_cast<JpegSink*>(cinfo->err);
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  sink->error = text;
  std::longjmp(sink->jump, 1);
}

// Replaces libjpeg's default, which prints to stderr.
void jpegWarning(j_common_ptr) {}

struct JpegWriter {
  jpeg_compress_struct cinfo{};
  bool created = false;
  unsigned char* out = nullptr;
  unsigned long size = 0;
  ~JpegWriter() {
    if (created) jpeg_destroy_compress(&cinfo);
    std::free(out);
  }
};

bool writeJpeg(JpegWriter& w, JpegSink& sink, const cv::Mat& picture) {
  if (setjmp(sink.jump) != 0) return false;
  jpeg_create_compress(&w.cinfo);
  w.created = true;
  jpeg_mem_dest(&w.cinfo, &w.out, &w.size);
  w.cinfo.image_width = static_cast<JDIMENSION>(picture.cols);
  w.cinfo.image_height = static_cast<JDIMENSION>(picture.rows);
  w.cinfo.input_components = picture.channels();
  w.cinfo.in_color_space = picture.channels() == 1 ? JCS_GRAYSCALE : JCS_EXT_BGR;
  // Chooses the file's colour space from in_color_space, so that must be set first. It also resets
  // the quality, so jpeg_set_quality must follow.
  jpeg_set_defaults(&w.cinfo);
  jpeg_set_quality(&w.cinfo, 95, TRUE);
  jpeg_start_compress(&w.cinfo, TRUE);
  // The library advances next_scanline with each row written, which is what ends the loop.
  while (w.cinfo.next_scanline < w.cinfo.image_height) {
    JSAMPROW row = const_cast<uchar*>(picture.ptr(static_cast<int>(w.cinfo.next_scanline)));
    jpeg_write_scanlines(&w.cinfo, &row, 1);
  }
  jpeg_finish_compress(&w.cinfo);
  return true;
}

std::string encodeJpeg(const cv::Mat& picture) {
  JpegSink sink;
  JpegWriter w;
  // jpeg_std_error fills in every hook, so the two replacements come after it. All must be in
  // place before jpeg_create_compress, which can itself raise an error.
  w.cinfo.err = jpeg_std_error(&sink.manager);
  sink.manager.error_exit = jpegWriteError;
  sink.manager.output_message = jpegWarning;
  if (!writeJpeg(w, sink, picture)) throw std::runtime_error("JPEG: " + sink.error);
  return std::string(reinterpret_cast<char*>(w.out), w.size);
}

std::string encodeWebP(const cv::Mat& picture) {
  cv::Mat bgr = picture;
  // The import below needs three channels, so grey is repeated in each. merge allocates a new
  // matrix because the type differs, leaving picture's pixels untouched.
  if (picture.channels() == 1) cv::merge(std::vector<cv::Mat>{picture, picture, picture}, bgr);
  WebPConfig config;
  WebPPicture pic;
  if (!WebPConfigInit(&config) || !WebPConfigLosslessPreset(&config, 0) || !WebPPictureInit(&pic))
    throw std::runtime_error("WebP: the library's version does not match");
  config.thread_level = 1;
  // Keeps the samples as ARGB; otherwise the import would convert them to YUV and lose exactness.
  pic.use_argb = 1;
  pic.width = bgr.cols;
  pic.height = bgr.rows;
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  pic.writer = WebPMemoryWrite;
  pic.custom_ptr = &writer;
  const bool ok =
      WebPPictureImportBGR(&pic, bgr.data, static_cast<int>(bgr.step)) && WebPEncode(&config, &pic);
  const int error = pic.error_code;
  WebPPictureFree(&pic);
  std::string bytes(reinterpret_cast<char*>(writer.mem), writer.size);
  WebPMemoryWriterClear(&writer);
  // Thrown only after pic and writer are released, as neither has a destructor to do it.
  if (!ok) throw std::runtime_error("WebP: cannot encode (error " + std::to_string(error) + ")");
  return bytes;
}

std::string lowerExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory: in "dir.png/o" the dot is at 3 and the
  // slash at 7, so there is no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = path.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

}  // namespace

std::optional<PictureFormat> pictureFormatOf(const std::string& path) {
  const std::string extension = lowerExtension(path);
  if (extension == ".png") return PictureFormat::kPng;
  if (extension == ".jpg" || extension == ".jpeg" || extension == ".jpe")
    return PictureFormat::kJpeg;
  if (extension == ".webp") return PictureFormat::kWebP;
  return std::nullopt;
}

const char* pictureFormatsWritten() { return "PNG (.png), JPEG (.jpg, .jpeg) or WebP (.webp)"; }

std::string encodePicture(const cv::Mat& picture, PictureFormat format) {
  switch (format) {
    case PictureFormat::kPng:
      return encodePng(picture);
    case PictureFormat::kJpeg:
      return encodeJpeg(picture);
    case PictureFormat::kWebP:
      return encodeWebP(picture);
  }
  // Reached only by a value outside the enumerators. Having no default case lets a compiler warn
  // when a new format is not handled.
  throw std::logic_error("encodePicture: no such format");
}

}  // namespace segscore
