// The image header reader: the format, size and resolution a page image's file declares,
// read before it is decoded, whatever offsets its bytes hold.

#include "fuzz/fuzz_support.h"
#include "images/image_header.h"

#include <cmath>

using namespace segscore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string bytes = fuzzText(data, size);
  readOrRefuse("page.png", [&] {
    const ImageHeader header = imageHeaderOf(bytes);
    if (const std::optional<cv::Size> declared = header.size)
      fuzzCheck(declared->width > 0 && declared->height > 0,
                "a declared size without pixels: " + std::to_string(declared->width) + " x " +
                    std::to_string(declared->height));
    fuzzCheck(header.dotsPerInch >= 0 && std::isfinite(header.dotsPerInch),
              "a resolution that is no positive number: " + std::to_string(header.dotsPerInch));
  });
  return 0;
}
