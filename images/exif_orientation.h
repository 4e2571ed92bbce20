// The orientation an Exif block records, and the page turned by it, as cv::imread turns a
// JPEG or a PNG that records one: a page scanned or photographed on its side is read upright.
#pragma once

#include <opencv2/core.hpp>

#include <cstddef>

namespace segscore {

// The Orientation value (1 to 8 when valid) of an Exif block: a TIFF header and its first
// directory, as a JPEG's first APP1 segment holds it after its six-byte "Exif\0\0" mark and a
// PNG's eXIf chunk holds it. Read as OpenCV reads it: the directory's entries in order until
// the first whose value lies outside the block (an entry of a kind OpenCV reads), the first
// Orientation entry counting; 1 when the block records none or is not an Exif block.
int exifOrientation(const unsigned char* data, std::size_t size);

// Turns image as orientation says (mirrored, rotated or both); any other value than 2 to 8
// leaves it as it is.
void applyExifOrientation(int orientation, cv::Mat& image);

}  // namespace segscore
