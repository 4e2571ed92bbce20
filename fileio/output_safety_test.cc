#include "fileio/output_safety.h"

#include "fileio/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace segscore {

namespace fs = std::filesystem;

// Outputs that share a path are refused unless both are derived from one input (pages that
// convert one ground truth beside itself); outputs of two sources, or of none, never share
// one. An output may take the place of the input it replaces, and of no other.
TEST(RefuseOutputCollisions, OutputsShareAPathOnlyWhenDerivedFromOneInput) {
  const std::string dir = makeTempDir();
  writeFile(dir + "/gt1.xml", "<a/>");
  writeFile(dir + "/gt2.xml", "<b/>");
  writeFile(dir + "/journal", "{}");
  const std::string shared = dir + "/gt.xml_converted";
  const std::vector<RunFile> inputs = {{dir + "/gt1.xml", "ground truth of page 1"},
                                       {dir + "/gt2.xml", "ground truth of page 2"},
                                       {dir + "/journal", "journal"}};
  const struct {
    std::vector<RunFile> outputs;
    std::string refusal;  // empty: accepted
  } cases[] = {
      {{{shared, "converted ground truth of page 1", dir + "/gt1.xml"},
        {shared, "converted ground truth of page 2", dir + "/gt1.xml"}},
       ""},
      {{{shared, "converted ground truth of page 1", dir + "/gt1.xml"},
        {shared, "converted ground truth of page 2", dir + "/gt2.xml"}},
       shared + ": the converted ground truth of page 2 would overwrite the converted ground "
                "truth of page 1"},
      {{{shared, "report of page 1"}, {shared, "report of page 2"}},
       shared + ": the report of page 2 would overwrite the report of page 1"},
      {{{shared, "converted ground truth of page 1", dir + "/gt1.xml"},
        {shared, "report of page 2"}},
       shared + ": the report of page 2 would overwrite the converted ground truth of page 1"},
      {{{dir + "/journal", "journal", "", dir + "/journal"}}, ""},
      {{{dir + "/gt1.xml", "journal", "", dir + "/journal"}},
       dir + "/gt1.xml: the journal would overwrite the ground truth of page 1"},
      {{{dir + "/gt2.xml", "report of page 1"}},
       dir + "/gt2.xml: the report of page 1 would overwrite the ground truth of page 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outputs.back().role);
    if (c.refusal.empty()) {
      EXPECT_NO_THROW(refuseOutputCollisions(inputs, c.outputs));
    } else {
      EXPECT_EQ(messageOf<std::runtime_error>([&] { refuseOutputCollisions(inputs, c.outputs); }),
                c.refusal);
    }
  }
  fs::remove_all(dir);
}

}  // namespace segscore
