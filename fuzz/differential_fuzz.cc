// The readers of every format held against the TinyXML reference readers
// (fuzz/tinyxml_reference/): the same regions, labels, unread counts and warnings, or
// both refuse. The input is read as a ground truth and as a result, with the default class
// rules and with every PAGE kind read, nested ones included (hOCR's areas named text and its
// paragraphs out, as the reference reads them), and as a METS file.

#include "tinyxml_reference/differential.h"

#include "fuzz/fuzz_support.h"
#include "fuzz/read_options_cases.h"
#include "regionfiles/region_file.h"

#include <string>

using namespace segscore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text = fuzzText(data, size);
  for (std::size_t at = text.find("<?"); at != std::string::npos; at = text.find("<?", at + 2)) {
    const std::size_t close = text.find("?>", at + 2);
    if (close != std::string::npos && text.find('>', at + 2) < close) return 0;
  }
  forEachReadOptions(
      [&](const ReadOptions& options) {
        // A box of no pixels is an empty region here and a box two pixels wide in the reference:
        // such a file differs by design (as one with a processing instruction that
        // holds '>', read whole here and refused there, passed over above).
        try {
          const RegionFile read = parseRegionFile(text, "f.xml", options);
          for (const std::string& warning : read.warnings)
            if (warning.find(" no width or height (or reversed) ") != std::string::npos) return;
        } catch (const std::exception&) {
        }
        const std::string difference =
            tinyxml_reference::regionFileDifference(text, "f.xml", options);
        fuzzCheck(difference.empty(), "the readers differ from TinyXML's: " + difference);
      },
      true);
  const std::string difference =
      tinyxml_reference::metsDifference(text, "mets.xml", {"OCR-D-IMG", "OCR-D-GT-SEG-BLOCK"});
  fuzzCheck(difference.empty(), "the METS reader differs from TinyXML's: " + difference);
  return 0;
}
