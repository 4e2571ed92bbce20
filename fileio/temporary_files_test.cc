#include "fileio/temporary_files.h"

#include "fileio/file_text.h"
#include "fileio/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string host() { return thisHostTag().text; }

// ".BASE.tmp-PID@HOST-N-A" as a save names its temporary.
std::string temporaryName(const std::string& base, int pid, const std::string& hostTag,
                          const std::string& rest = "-0-0") {
  return "." + base + ".tmp-" + std::to_string(pid) + "@" + hostTag + rest;
}

TEST(HostTagTest, KeepsHostNameCharactersEscapesTheRestAndMarksACutName) {
  const std::string x64(64, 'x');
  struct Case {
    std::string hostName, text;
    bool whole;
  } cases[] = {
      {"node7", "node7", true},
      {"node7.cluster.example.org", "node7.cluster.example.org", true},
      {"a_b", "a_5fb", true},  // not "a_b", which a cut name could end with
      {"a@b c\xc3\xa9", "a_40b_20c_c3_a9", true},
      {x64, x64, true},
      {x64 + "y", std::string(63, 'x') + "_", false},
      {std::string(62, 'x') + "@", std::string(62, 'x') + "_", false},  // no escape cut in two
      {"", "unknown_", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hostName);
    const HostTag tag = hostTagOf(c.hostName);
    EXPECT_EQ(tag.text, c.text);
    EXPECT_EQ(tag.whole, c.whole);
    // Whatever the machine is called, its temporaries are read back as its own.
    const std::optional<TemporaryOwner> owner = temporaryFileOwner(temporaryName("r", 7, c.text));
    ASSERT_TRUE(owner.has_value());
    EXPECT_EQ(owner->host, c.text);
    EXPECT_EQ(owner->pid, 7);
  }
}

TEST(TemporaryNameTest, OnlyTheExactFormNamesAnOwner) {
  const std::string base100(100, 'b');
  struct Case {
    std::string name;
    std::optional<int> pid;
    std::string host;
  } cases[] = {
      {".report.xml.tmp-812@node7-0-0", 812, "node7"},
      {".report.xml.tmp-812@node-7-12-3", 812, "node-7"},
      {".a.tmp-9@other-1-1.tmp-812@n.example.org-0-0", 812, "n.example.org"},
      {".r.tmp-2147483647@xx_-0-0", 2147483647, "xx_"},
      {"." + base100 + ".tmp-812@node7-0-0", 812, "node7"},
      {"report.xml.tmp-812@node7-0-0", std::nullopt, ""},  // not hidden
      {".report.xml.tmp-812-0-0", std::nullopt, ""},       // no host, as saves once named them
      {".tmp-812@node7-0-0", std::nullopt, ""},            // no base
      {"." + base100 + "b.tmp-812@node7-0-0", std::nullopt, ""},  // a base no save writes
      {".report.xml.tmp-0812@node7-0-0", std::nullopt, ""},
      {".report.xml.tmp-0@node7-0-0", std::nullopt, ""},
      {".report.xml.tmp-2147483648@node7-0-0", std::nullopt, ""},
      {".report.xml.tmp--812@node7-0-0", std::nullopt, ""},
      {".report.xml.tmp-+812@node7-0-0", std::nullopt, ""},
      {".report.xml.TMP-812@node7-0-0", std::nullopt, ""},
      {".report.xml.tmp-812@node7-0", std::nullopt, ""},
      {".report.xml.tmp-812@node7-0-01", std::nullopt, ""},
      {".report.xml.tmp-812@node7-0-0.bak", std::nullopt, ""},
      {".report.xml.tmp-812@node7-0-0-", std::nullopt, ""},
      {".report.xml.tmp-812@-0-0", std::nullopt, ""},
      {".report.xml.tmp-812@no@de7-0-0", std::nullopt, ""},
      {".report.xml.tmp-812@node_7-0-0", std::nullopt, ""},  // '_' starts an escape
      {".report.xml.tmp-812@node_7g-0-0", std::nullopt, ""},
      {".report.xml.tmp-812@node/7-0-0", std::nullopt, ""},
      {".report.xml.tmp-812@" + std::string(65, 'n') + "-0-0", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<TemporaryOwner> owner = temporaryFileOwner(c.name);
    ASSERT_EQ(owner.has_value(), c.pid.has_value());
    if (!owner) continue;
    EXPECT_EQ(owner->pid, *c.pid);
    EXPECT_EQ(owner->host, c.host);
  }
}

TEST(TemporaryNameTest, NamesThisProcessAndMachineWithinTheNameLimit) {
  for (const std::string& target : {std::string("out/report.xml"), std::string(300, 'r')}) {
    const fs::path temporary = temporaryPathBeside(target, 3);
    const std::string name = temporary.filename().string();
    SCOPED_TRACE(name);
    EXPECT_EQ(temporary.parent_path(), fs::path(target).parent_path());
    EXPECT_EQ(name.rfind("." + fs::path(target).filename().string().substr(0, 100) + ".tmp-", 0),
              0u);
    EXPECT_LE(name.size(), 200u);
    EXPECT_EQ(name.substr(name.size() - 2), "-3");
    const std::optional<TemporaryOwner> owner = temporaryFileOwner(name);
    ASSERT_TRUE(owner.has_value());
    EXPECT_EQ(owner->pid, ::getpid());
    EXPECT_EQ(owner->host, host());
  }
  EXPECT_NE(temporaryPathBeside("report.xml", 0), temporaryPathBeside("report.xml", 0));
}

using TemporaryFileTest = FolderTest;

// Both ways of saving name their temporary file as this run's on this machine, so that a
// later run can tell it from the temporaries of other machines and of running processes.
TEST_F(TemporaryFileTest, BothWaysOfSavingNameTheirTemporaryAsThisRunsOnThisMachine) {
  struct Way {
    const char* name;
    void (*save)(const std::string&, const std::string&);
  } ways[] = {{"writeFileAtomically", writeFileAtomically},
              {"writeFileThroughNamedTemporary", writeFileThroughNamedTemporary}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watcher < 0) GTEST_SKIP() << "no inotify: " << std::strerror(errno);
    ASSERT_GE(::inotify_add_watch(watcher, dir_.c_str(), IN_CREATE), 0);
    way.save(pathOf("report.xml"), std::string(100000, 'r'));
    std::vector<std::string> created;
    alignas(inotify_event) char buffer[65536];
    for (ssize_t n; (n = ::read(watcher, buffer, sizeof buffer)) > 0;)
      for (char* p = buffer; p < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        if (event->len > 0) created.emplace_back(event->name);
        p += sizeof(inotify_event) + event->len;
      }
    ::close(watcher);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].rfind(".report.xml.tmp-", 0), 0u) << created[0];
    const std::optional<TemporaryOwner> owner = temporaryFileOwner(created[0]);
    ASSERT_TRUE(owner.has_value()) << created[0];
    EXPECT_EQ(owner->pid, ::getpid());
    EXPECT_EQ(owner->host, host());
    EXPECT_EQ(readFileText(pathOf("report.xml")), std::string(100000, 'r'));
    EXPECT_EQ(names(), std::vector<std::string>{"report.xml"});
    fs::remove(pathOf("report.xml"));
  }
}

}  // namespace
