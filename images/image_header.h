// What a page image's file tells in its header, read before (or without) decoding it: its
// format; its size, so that an image too large to evaluate is refused and a batch can tell
// what a page will cost before its memory is spent; and the resolution it records, for region
// files measured in physical units (ALTO's mm10 and inch1200), which the image library does
// not hand on. Only the bytes needed are read, wherever in the file they are, with every
// offset checked against the file's end.
#pragma once

#include "fileio/file_text.h"

#include <opencv2/core.hpp>

#include <optional>
#include <string>

namespace segscore {

// The formats of page images: the first six and PAM are read directly (page_image.h), the
// others only by OpenCV's image codecs module.
enum class ImageFormat {
  kUnknown,
  kPng,
  kJpeg,
  kTiff,
  kBmp,
  kWebP,
  kPnm,
  kJpeg2000,
  kOpenExr,
  kSunRaster,
  kPam,
  kPfm,
  kRadianceHdr,
  kDicom,
};

// The format's name in messages: "PNG", "JPEG", "TIFF", "BMP", "WebP", "PNM", "JPEG 2000",
// "OpenEXR", "Sun raster", "PAM", "PFM", "Radiance HDR", "DICOM"; empty for kUnknown.
const char* imageFormatName(ImageFormat format);

// Files that are no page image but are given as one by mistake, told from their first bytes.
enum class OtherFile { kNone, kXml, kPdf, kGif };

struct ImageHeader {
  ImageFormat format = ImageFormat::kUnknown;  // from the file's first bytes
  // For kUnknown: what else the file is (XML, with or without a byte order mark and blanks
  // before its first "<"; PDF; GIF), or kNone.
  OtherFile other = OtherFile::kNone;
  // The width and height of its (first) image: PNG, JPEG, TIFF, BMP, WebP and the PNM
  // family (PAM included); nullopt for another format or a header that cannot be read (the image
  // library then decides).
  std::optional<cv::Size> size;
  // The horizontal resolution in dots per inch that it records: a PNG's pHYs chunk, a JPEG's
  // JFIF density, a TIFF's XResolution in its ResolutionUnit; 0 when it records none.
  double dotsPerInch = 0;
  // The most pixels each byte of a file of this format and coding can hold, so that a header
  // claiming more than the file could hold is refused before it is decoded: a Huffman-coded
  // JPEG spends a bit at least on each 8 x 8 block (512), a PNG's deflated rows one bit a
  // pixel at 1032 to 1 (8256), an uncompressed BMP or a binary PBM a bit a pixel (8), the
  // other PNM forms and PAM a byte (1). 0: no bound (TIFF, WebP, run-length coded BMP,
  // arithmetic-coded JPEG, whose codings can hold a blank page in next to nothing).
  std::uint64_t mostPixelsPerByte = 0;
  // The bytes a pixel takes while the file is decoded, the page's own included, when they are
  // more than a plain decoding's: a progressive JPEG holds every coefficient of its components
  // (2 bytes each, 64 a block, subsampled components counted in full) beside the page, 11 bytes
  // a pixel for CMYK. 0: no more than the page.
  std::uint64_t decodingBytesPerPixel = 0;
};

// The header of an image file whose bytes (all of them, or its start) are bytes.
ImageHeader imageHeaderOf(const std::string& bytes);

// The header of the image file at path. Throws FileReadError when the file cannot be read
// ("<path>: cannot open: No such file or directory", "<path>: not a regular file (a folder)").
ImageHeader readImageHeader(const std::string& path);

// The header of an open file (FileReadError when it cannot be read).
ImageHeader readImageHeader(const RegularFile& file);

// imageHeaderOf(bytes).size.
std::optional<cv::Size> imageSizeFromHeader(const std::string& bytes);

// The size readImageHeader gives for the file at path; nullopt too when it cannot be read.
std::optional<cv::Size> readImageSize(const std::string& path);

// The resolution readImageHeader gives for the file at path. Throws std::runtime_error
// "<path>: records no resolution (give one with --dpi)" when it records none (or is in
// another format), FileReadError when it cannot be read.
double recordedDotsPerInch(const std::string& path);

}  // namespace segscore
