// The image header reader: the size a page image declares, read before it is decoded.

#include "fuzz/fuzz_support.h"
#include "images/image_header.h"

using namespace segscore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string bytes = fuzzText(data, size);
  readOrRefuse("page.png", [&] {
    if (const std::optional<cv::Size> declared = imageSizeFromHeader(bytes))
      fuzzCheck(declared->width > 0 && declared->height > 0,
                "a declared size without pixels: " + std::to_string(declared->width) + " x " +
                    std::to_string(declared->height));
  });
  return 0;
}
