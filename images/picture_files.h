// Pictures the tool writes (a page's overlay): encoded by the formats' libraries, PNG exactly
// as OpenCV's PNG writer encodes it with the settings the overlays have always had, so that
// an overlay's file stays the same byte for byte.
#pragma once

#include <opencv2/core.hpp>

#include <optional>
#include <string>

namespace segscore {

enum class PictureFormat { kPng, kJpeg, kWebP };

// The format a file's name asks for by its extension, in any case: ".png"; ".jpg", ".jpeg" or
// ".jpe"; ".webp". nullopt for any other name.
std::optional<PictureFormat> pictureFormatOf(const std::string& path);

// The names pictureFormatOf takes, for messages: "PNG (.png), JPEG (.jpg, .jpeg) or WebP
// (.webp)".
const char* pictureFormatsWritten();

// picture (8 bits a sample: blue, green, red; or grey) as a file of format: PNG as
// cv::imencode(".png", picture, {IMWRITE_PNG_STRATEGY, IMWRITE_PNG_STRATEGY_DEFAULT}) gives it
// (one row filter, zlib's fastest level); JPEG as cv::imencode(".jpg", picture) gives it
// (quality 95); WebP lossless, at the encoder's fastest effort. Throws std::runtime_error with the
// library's reason when it cannot be encoded. REQUIRES: picture is CV_8UC3 or CV_8UC1 and has
// pixels.
std::string encodePicture(const cv::Mat& picture, PictureFormat format);

}  // namespace segscore
