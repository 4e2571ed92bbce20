// The size of a page image read from its header alone, before any pixel is decoded, so that
// an image too large to evaluate is refused, and a batch can tell what a page will cost,
// before its memory is spent.
#pragma once

#include <opencv2/core.hpp>

#include <optional>
#include <string>

namespace segscore {

// The width and height that the first bytes of an image file declare: PNG, JPEG, TIFF (its
// first image), BMP, WebP and the PNM family. nullopt for another format or a header that
// cannot be read; the image library then decides.
std::optional<cv::Size> imageSizeFromHeader(const std::string& bytes);

// imageSizeFromHeader of the first bytes of the file at path (up to 64 KiB: a JPEG's frame
// header may follow large metadata; TIFF's first directory is looked for within them).
std::optional<cv::Size> readImageSize(const std::string& path);

}  // namespace segscore
