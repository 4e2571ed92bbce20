// The METS reader of an OCR-D workspace: the physical pages and their files in three groups,
// read at once and one group at a time, which must agree.

#include "fuzz/fuzz_support.h"
#include "regionfiles/mets_reader.h"

using namespace segscore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text = fuzzText(data, size);
  const std::string name = "ws/mets.xml";
  static const std::vector<std::string> groups = {"OCR-D-IMG", "OCR-D-GT-SEG-BLOCK",
                                                  "OCR-D-SEG-BLOCK"};
  readOrRefuse(name, [&] {
    const std::vector<MetsPage> pages = parseMetsPages(text, name, groups);
    // Every group was found, so each alone and none at all give the same pages.
    const std::vector<MetsPage> bare = parseMetsPages(text, name, {});
    fuzzCheck(bare.size() == pages.size(), "the pages depend on the groups asked for");
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const std::vector<MetsPage> alone = parseMetsPages(text, name, {groups[g]});
      fuzzCheck(alone.size() == pages.size(), "the pages depend on the groups asked for");
      for (std::size_t i = 0; i < pages.size(); ++i)
        fuzzCheck(pages[i].files.size() == groups.size() && alone[i].files.size() == 1 &&
                      bare[i].files.empty() && alone[i].id == pages[i].id &&
                      bare[i].id == pages[i].id && alone[i].files[0] == pages[i].files[g],
                  "page " + std::to_string(i + 1) + " differs when group " + groups[g] +
                      " is read alone");
    }
  });
  return 0;
}
