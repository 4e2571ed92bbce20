// The contour label file: both lists read in one parse, which must agree with the outline
// and label readers on their own.

#include "fuzz/fuzz_support.h"
#include "regionfiles/label_file.h"

using namespace segscore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text = fuzzText(data, size);
  const std::string name = "result/fuzz.xml";
  readOrRefuse(name, [&] {
    const LabelFileRegions regions = parseLabelFile(text, name);
    fuzzCheck(parseLabelFileContours(text, name) == regions.contours,
              "the outline reader differs from the one parse");
    fuzzCheck(parseLabelFileLabels(text, name) == regions.labels,
              "the label reader differs from the one parse");
  });
  return 0;
}
