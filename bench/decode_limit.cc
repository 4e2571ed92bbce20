// The decode limit of a page image: the least a program must do to have the page's grey
// pixels, each format read by its own library as fast as it goes, nothing else, and no image
// library besides (OpenCV's codecs module alone takes tens of milliseconds to load). A whole
// `segscore score` is held against it (bench/decode_limit.sh).
//
// Usage: segscore_decode_limit FILE    decode FILE (PNG, JPEG, TIFF or WebP) to grey and exit
//
// PNG: the chunks read by hand, the image data inflated by libdeflate, each row unfiltered
// and converted to grey in one pass (the grey weights of cv::cvtColor, in its fixed point).
// JPEG: libjpeg-turbo straight to grey (JCS_GRAYSCALE). TIFF: libtiff's strips, grey or RGB.
// WebP: libwebp's luma plane.
#include "bench/decode_limit.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: segscore_decode_limit FILE\n");
    return 2;
  }
  try {
    const segscore_bench::Grey grey = segscore_bench::decode(argv[1]);
    // The pixels are used, so that no compiler leaves the decoding out.
    unsigned sum = 0;
    for (std::size_t i = 0; i < grey.pixels.size(); i += 4096) sum += grey.pixels[i];
    return sum == 0xFFFFFFFFu ? 3 : 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "segscore_decode_limit: %s\n", e.what());
    return 1;
  }
}
