// The readers of every format held against the TinyXML reference readers
// (fuzz/tinyxml_reference/): the same regions, labels, unread counts and warnings, or
// both refuse. The input is read as a ground truth and as a result, with the default class
// rules and with every PAGE kind read, nested ones included, and as a METS file.

#include "tinyxml_reference/differential.h"

#include "fuzz/fuzz_support.h"
#include "fuzz/read_options_cases.h"

using namespace segscore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text = fuzzText(data, size);
  forEachReadOptions([&](const ReadOptions& options) {
    const std::string difference = tinyxml_reference::regionFileDifference(text, "f.xml", options);
    fuzzCheck(difference.empty(), "the readers differ from TinyXML's: " + difference);
  });
  const std::string difference =
      tinyxml_reference::metsDifference(text, "mets.xml", {"OCR-D-IMG", "OCR-D-GT-SEG-BLOCK"});
  fuzzCheck(difference.empty(), "the METS reader differs from TinyXML's: " + difference);
  return 0;
}
