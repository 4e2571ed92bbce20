// Pictures and image files made for the tests of the page reader.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace segscore {

// A picture with smooth parts (for the predictors and run lengths) and noise, the same for
// the same seed.
cv::Mat colourPicture(int width, int height, unsigned seed);
cv::Mat greyPicture(int width, int height, unsigned seed);

// cv::imencode's file of image; throws std::runtime_error when it cannot encode.
std::string encoded(const char* extension, const cv::Mat& image,
                    const std::vector<int>& parameters = {});

// v as bytes, least significant first.
std::string little(std::uint32_t v, int bytes);

// An Exif block (little-endian) whose first directory holds an Orientation entry after the
// before entries given as entriesBefore.
std::string exifBlock(int orientation, const std::string& entriesBefore = "", int before = 0);

// A PNG written by libpng, of random samples (the first third of each row smooth).
struct PngKind {
  int colourType = 2;  // PNG_COLOR_TYPE_RGB
  int depth = 8;
  bool interlaced = false;
  int filters = 0xf8;            // PNG_ALL_FILTERS
  std::size_t idatBytes = 8192;  // the compressed data's chunks: several at a small size
  bool transparency = false;     // a tRNS chunk
  std::string exif;              // an eXIf chunk
  int width = 37, height = 23;
};
PngKind pngKind(int colourType, int depth = 8);
std::string pngBytes(const PngKind& kind, unsigned seed);

}  // namespace segscore
