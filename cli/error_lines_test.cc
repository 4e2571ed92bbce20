// The one line a failure becomes.
#include "cli/error_lines.h"

#include "evaluation/error_text.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <stdexcept>
#include <string>

namespace segscore {

namespace {

TEST(ErrorText, EveryFailureIsOneLine) {
  const struct {
    std::string what;
    std::string line;
  } cases[] = {
      {"gt.xml: row 3: bad", "segscore: error: gt.xml: row 3: bad"},
      {"first\nsecond", "segscore: error: first second"},
      {"first\r\nsecond\rthird", "segscore: error: first second third"},
      {"trailing breaks\n\n", "segscore: error: trailing breaks"},
      {"trailing blanks  \n ", "segscore: error: trailing blanks"},
      {"\nleading", "segscore: error: leading"},
      {"blanks around  \n  a break", "segscore: error: blanks around a break"},
      {"> each line\n> marked\n> ", "segscore: error: each line marked"},
      {"a > b\n>c", "segscore: error: a > b >c"},
      {"", "segscore: error: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(errorLine(std::runtime_error(c.what)), c.line);
  }
}

TEST(ErrorText, ImageLibraryFailuresKeepTheirDescriptionAndFunction) {
  // what() would add the library's version, source file and line.
  const cv::Exception withFunction(cv::Error::StsBadArg, "bad size", "cv::resize", "resize.cpp",
                                   42);
  EXPECT_EQ(describeError(withFunction), "image library: bad size in cv::resize");
  // The library marks every line of a description of several lines with "> ".
  const cv::Exception folded(cv::Error::StsBadArg, "bad\nsize\n", "cv::resize", "resize.cpp", 42);
  EXPECT_EQ(describeError(folded), "image library: bad size in cv::resize");
  const cv::Exception withoutFunction(cv::Error::StsBadArg, "bad size", "", "resize.cpp", 42);
  EXPECT_EQ(errorLine(withoutFunction), "segscore: error: image library: bad size");
}

}  // namespace

}  // namespace segscore
