/*
 * Exercises whole-file and line-by-line reading, the input size limit and atomic saving against
 * real files, FIFOs, links and folders. Each test builds its paths through the FolderTest fixture,
 * then compares contents or the exact text of the error that messageOf catches. The size limit and
 * the umask belong to the whole process, so a test that changes one puts it back before its later
 * checks.
 */
#include "fileio/file_text.h"

#include "fileio/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace segscore {

namespace fs = std::filesystem;

namespace {

using FileTextTest = FolderTest;

// Catches FileReadError too, since it derives from std::runtime_error; an exception of another
// family escapes and fails the test. The fixed text for a run that throws nothing makes a missing
// refusal show up in the comparison.
std::string messageOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(no error)";
}

TEST_F(FileTextTest, LinesReadAPieceAtATimeAreThoseOfTheWholeText) {
  // Lines of every length around the size of a piece read (1 MiB), so that lines begin, end
  // and span pieces at every place; with and without a last line end.
  std::string text;
  // With full reads, the 1048575-byte line starts at offset 3 and ends two bytes into the second
  // piece, while the 2097153-byte line covers the whole fourth piece, which has no line end at
  // all.
  for (std::size_t length : {0, 1, 1048575, 1048576, 3, 2097153, 0, 7})
    text += std::string(length, static_cast<char>('a' + text.size() % 26)) + "\n";
  for (const std::string& content : {text, text + "torn", std::string(), std::string("x")}) {
    const std::string path = write("lines.txt", content);
    std::vector<std::pair<std::string, bool>> read, expected;
    ASSERT_TRUE(forEachFileLine(path, [&](std::string_view line, bool ended) {
      // The view may point into a buffer that the next read overwrites, so the line is copied.
      read.emplace_back(std::string(line), ended);
    }));
    std::size_t start = 0;
    for (std::size_t end; (end = content.find('\n', start)) != std::string::npos; start = end + 1)
      expected.emplace_back(content.substr(start, end - start), true);
    // Text that ends in a line end has no further empty line after it, and an empty file has no
    // lines.
    if (start < content.size()) expected.emplace_back(content.substr(start), false);
    EXPECT_EQ(read, expected) << content.size() << " bytes";
  }
  // Nothing at the path: false, no line; a folder refused as readFileText refuses it.
  bool called = false;
  EXPECT_FALSE(forEachFileLine(pathOf("none"), [&](std::string_view, bool) { called = true; }));
  EXPECT_FALSE(called);
  EXPECT_EQ(messageOf([&] { forEachFileLine(dir, [](std::string_view, bool) {}); }),
            dir + ": not a regular file (a folder)");
}

TEST_F(FileTextTest, TheLargestInputIsASettingOfTheProcess) {
  const std::string path = write("ten.txt", std::string(10, 'x'));
  setMaxInputFileBytes(9);
  // The default limit is evaluated at each call, so this read sees 9. The message is kept and
  // checked only after the default is restored.
  const std::string refused = messageOf([&] { readFileText(path); });
  setMaxInputFileBytes(kDefaultMaxInputFileBytes);
  EXPECT_EQ(refused, path + ": 10 bytes, more than the 9 a file may have (--max-input-size)");
  EXPECT_EQ(readFileText(path), std::string(10, 'x'));
}

TEST_F(FileTextTest, RefusesWhatIsNotARegularFileOrIsTooLargeBeforeReadingIt) {
  const std::string fifo = pathOf("pipe.xml");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string loop = pathOf("loop.xml");
  // A link to itself fails with ELOOP, which counts as an error and not as an absent file.
  fs::create_symlink(loop, loop);
  const std::string big = write("big.xml", std::string(101, 'x'));
  struct Case {
    std::string path;
    std::size_t limit;
    std::string message;
  } cases[] = {
      {fifo, kDefaultMaxInputFileBytes, fifo + ": not a regular file (a FIFO)"},
      {"/dev/zero", kDefaultMaxInputFileBytes, "/dev/zero: not a regular file (a device)"},
      {dir, kDefaultMaxInputFileBytes, dir + ": not a regular file (a folder)"},
      {loop, kDefaultMaxInputFileBytes, loop + ": cannot open: Too many levels of symbolic links"},
      {big, 100, big + ": 101 bytes, more than the 100 a file may have (--max-input-size)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(messageOf([&] { readFileText(c.path, c.limit); }), c.message);
  }
  // The limit is inclusive: 101 bytes pass at 101 and are refused at 100.
  EXPECT_EQ(readFileText(big, 101), std::string(101, 'x'));
  EXPECT_EQ(messageOf([&] { requireRegularFile(fifo); }), fifo + ": not a regular file (a FIFO)");
  EXPECT_EQ(messageOf([&] { requireRegularFile(loop); }),
            loop + ": Too many levels of symbolic links");
  EXPECT_EQ(messageOf([&] { requireRegularFile(pathOf("none")); }),
            pathOf("none") + ": No such file or directory");
}

TEST_F(FileTextTest, SaveReplacesTheFileAndLeavesNoOtherName) {
  const std::string path = write("report.xml", "the earlier report, longer than the new one");
  writeFileAtomically(path, "new");
  writeFileAtomically(pathOf("second.xml"), "");
  EXPECT_EQ(readFileText(path), "new");
  EXPECT_EQ(names(), (std::vector<std::string>{"report.xml", "second.xml"}));
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // umask can only be read by setting it, so the old value is put back at once. A mask of 022
  // gives mode 0644.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST_F(FileTextTest, SaveIntoAMissingFolderIsRefused) {
  const std::string path = pathOf("missing/report.xml");
  EXPECT_EQ(messageOf([&] { writeFileAtomically(path, "x"); }),
            path + ": cannot save: No such file or directory");
  // The refused save has made neither the folder nor a temporary file.
  EXPECT_EQ(names(), std::vector<std::string>{});
}

}  // namespace

}  // namespace segscore
