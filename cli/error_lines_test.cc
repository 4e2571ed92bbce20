// The one line a failure becomes.
#include "cli/error_lines.h"

#include "evaluation/error_text.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <new>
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

// A name or id that holds what a terminal takes as a command (a colour, a title, a cleared
// screen) is shown with those characters escaped, in error and warning lines alike; text of
// any other bytes, UTF-8 or not, as it is.
TEST(ErrorText, ControlCharactersAreEscapedForTheTerminal) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"gt.xml: id \"\x1b]0;owned\x07\x1b[2J\"", "gt.xml: id \"\\x1b]0;owned\\x07\\x1b[2J\""},
      {"a\tb\x7f\x01"
       "c",
       "a\\x09b\\x7f\\x01c"},
      {"C1 \xC2\x9B"
       "31m and \xC2\x85",
       "C1 \\u009b31m and \\u0085"},
      {"lone \x9B"
       "31m, \x80",
       "lone \\x9b31m, \\x80"},
      {"p\xC3\xA4ge \xC2\xA0\xE2\x82\xAC \xF0\x9F\x98\x80",
       "p\xC3\xA4ge \xC2\xA0\xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"latin-1 p\xE4ge, cut \xC3, \xFF", "latin-1 p\xE4ge, cut \xC3, \xFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(terminalText(c.text), c.shown);
    EXPECT_EQ(errorLine(std::runtime_error(c.text)), "segscore: error: " + c.shown);
  }
  EXPECT_EQ(terminalText(std::string("a\0b", 3)), "a\\x00b");
  testing::internal::CaptureStderr();
  printWarningLine("r.xml: region \x1b[31mred\nnext");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "segscore: warning: r.xml: region \\x1b[31mred next\n");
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
  // A failed check of the library's own is no line for a user: its text is left out.
  const cv::Exception check(cv::Error::StsAssert, "size.width > 0", "validateInputImageSize",
                            "loadsave.cpp", 7);
  EXPECT_EQ(describeError(check),
            "image library: a check of the image library failed in validateInputImageSize");
}

TEST(ErrorText, OutOfMemoryNamesTheOptionsThatBoundAPage) {
  // std::bad_alloc's own text ("std::bad_alloc") says neither what ran out nor what to do.
  const std::string line = errorLine(std::bad_alloc());
  EXPECT_EQ(line.rfind("segscore: error: out of memory evaluating the page", 0), 0u) << line;
  for (const char* option : {"--max-shared-pairs", "--max-pixels", "--memory"})
    EXPECT_NE(line.find(option), std::string::npos) << option;
}

// A missing file whose path looks like Windows' gets the path as this system would name it;
// other messages get nothing.
TEST(ErrorText, AMissingWindowsPathGetsAHint) {
  const struct {
    const char* message;
    const char* hint;
  } cases[] = {
      {"C:\\data\\page.tif: no such file",
       " (a Windows path: here folders are parted by /, and a Windows drive is seen under WSL "
       "as, for instance, /mnt/c/data/page.tif)"},
      {"d:\\gt.xml: cannot open: No such file or directory",
       " (a Windows path: here folders are parted by /, and a Windows drive is seen under WSL "
       "as, for instance, /mnt/d/gt.xml)"},
      {"C:\\data\\page.xml: line 3: not a PAGE file", ""},
      {"data/page.tif: no such file", ""},
      {"C:/data/page.tif: no such file", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(windowsPathHint(c.message), c.hint);
  }
  EXPECT_EQ(errorLine(std::runtime_error("C:\\p.png: no such file")),
            std::string("segscore: error: C:\\p.png: no such file") +
                " (a Windows path: here folders are parted by /, and a Windows drive is seen "
                "under WSL as, for instance, /mnt/c/p.png)");
}

}  // namespace

}  // namespace segscore
