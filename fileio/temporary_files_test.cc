#include "fileio/temporary_files.h"

#include "fileio/file_text.h"
#include "fileio/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace segscore {

namespace fs = std::filesystem;

namespace {

// The PID of a child process that has ended and been reaped: no process has it now (the
// system hands PIDs out in turn, so none takes it again this soon).
int deadPid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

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

// Two containers may share a host name; their PID namespaces tell them apart.
TEST(HostTagTest, ThisMachinesTagHoldsItsPidNamespace) {
  char link[64] = {};
  if (::readlink("/proc/self/ns/pid", link, sizeof link - 1) <= 0)
    GTEST_SKIP() << "no /proc/self/ns/pid";
  const std::string ns(link);  // "pid:[4026531836]"
  const std::string inode = ns.substr(ns.find('[') + 1, ns.find(']') - ns.find('[') - 1);
  char name[256] = {};
  ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
  EXPECT_EQ(thisHostTag().text, hostTagOf(std::string(name) + ":" + inode).text);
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
using StaleTemporariesTest = FolderTest;

TEST_F(StaleTemporariesTest, TheFirstSaveIntoAFolderRemovesThisMachinesTemporariesOfEndedRuns) {
  ASSERT_TRUE(thisHostTag().whole) << "this machine's name is cut: " << host();
  const int dead = deadPid();
  ASSERT_EQ(::kill(dead, 0), -1);
  ASSERT_EQ(errno, ESRCH);
  const std::string otherHost = host() + "-1";  // its names end "@HOST-1-N-A"
  struct Leftover {
    std::string name;
    bool removed;
    std::function<void(const std::string&)> make;
  };
  // Not made by a save, which would clean the folder now.
  const auto file = [](const std::string& path) { std::ofstream(path) << "half a report"; };
  const auto folder = [](const std::string& path) { fs::create_directory(path); };
  const auto link = [this](const std::string& path) {
    fs::create_symlink(pathOf("report.xml"), path);
  };
  const Leftover leftovers[] = {
      {temporaryName("report.xml", dead, host()), true, file},
      {temporaryName("summary.csv", dead, host(), "-17-2"), true, file},
      {temporaryName("report.xml", ::getpid(), host()), false, file},  // this very run's
      {temporaryName("report.xml", 1, host()), false, file},           // a live process
      {temporaryName("report.xml", dead, otherHost), false, file},
      {temporaryName("report.xml", dead, "x" + host()), false, file},
      {".report.xml.tmp-" + std::to_string(dead) + "-0-0", false, file},  // names no host
      {temporaryName("report.xml", dead, host(), "-0-0.bak"), false, file},
      {temporaryName("report.xml", dead, host()).substr(1), false, file},  // not hidden
      {temporaryName("report.xml", dead, host(), "-1-0"), false, folder},
      {temporaryName("report.xml", dead, host(), "-2-0"), false, link},
  };
  std::vector<std::string> kept;
  for (const Leftover& leftover : leftovers) {
    leftover.make(pathOf(leftover.name));
    if (!leftover.removed) kept.push_back(leftover.name);
  }
  writeFileAtomically(pathOf("report.xml"), "the report");
  kept.push_back("report.xml");
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(names(), kept);
  EXPECT_EQ(readFileText(pathOf("report.xml")), "the report");

  // Later saves into the folder do not list it again; removeStaleTemporaryFiles does.
  const std::string later = temporaryName("later.xml", dead, host());
  write(later, "half");
  writeFileAtomically(pathOf("second.xml"), "x");
  writeFileAtomically(pathOf("report.xml"), "again");
  EXPECT_TRUE(fs::exists(pathOf(later)));
  removeStaleTemporaryFiles(dir);
  EXPECT_FALSE(fs::exists(pathOf(later)));
  kept.push_back("second.xml");
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(names(), kept);
}

TEST_F(StaleTemporariesTest, ThreadsSavingIntoAFreshFolderAtOnceAllSucceedAndCleanIt) {
  const int dead = deadPid();
  std::vector<std::string> expected;
  for (int i = 0; i < 20; ++i) write(temporaryName("r" + std::to_string(i), dead, host()), "");
  const std::string live = temporaryName("r", ::getpid(), host());
  write(live, "");
  expected.push_back(live);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    expected.push_back("f" + std::to_string(t));
    threads.emplace_back([this, t] {
      for (int round = 0; round < 20; ++round)
        writeFileAtomically(pathOf("f" + std::to_string(t)), std::to_string(round));
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names(), expected);
}

TEST_F(StaleTemporariesTest, AFolderThatCannotBeListedStillTakesTheSave) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  const std::string stale = write(temporaryName("report.xml", deadPid(), host()), "half");
  ASSERT_EQ(::chmod(dir.c_str(), 0300), 0);  // written to and entered, not read
  std::string failure;
  try {
    writeFileAtomically(pathOf("report.xml"), "the report");
  } catch (const std::exception& e) {
    failure = e.what();
  }
  ::chmod(dir.c_str(), 0700);
  EXPECT_EQ(failure, "");
  EXPECT_EQ(readFileText(pathOf("report.xml")), "the report");
  EXPECT_TRUE(fs::exists(stale));
}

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
    ASSERT_GE(::inotify_add_watch(watcher, dir.c_str(), IN_CREATE), 0);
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

// Holds the size of the files this process writes to bytes while it lives (RLIMIT_FSIZE, as
// a full disk: a write past it fails with EFBIG, its signal ignored).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {bytes, saved_.rlim_max};
    set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, savedSignal_);
  }
  bool set() const { return set_; }

 private:
  struct rlimit saved_ {};
  void (*savedSignal_)(int) = SIG_DFL;
  bool set_ = false;
};

// A save that fails, while its file is written or when it is renamed into place, leaves no
// file of its own behind and the earlier file as it was, whichever way it saves.
TEST_F(TemporaryFileTest, AFailedSaveLeavesNoTemporaryAndTheEarlierFile) {
  const std::string earlier = write("report.xml", "the earlier report");
  fs::create_directories(pathOf("folder/inside"));
  struct Way {
    const char* name;
    void (*save)(const std::string&, const std::string&);
  } ways[] = {{"writeFileAtomically", writeFileAtomically},
              {"writeFileThroughNamedTemporary", writeFileThroughNamedTemporary}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    {
      const FileSizeLimit limit(1000);
      ASSERT_TRUE(limit.set());
      EXPECT_EQ(messageOf<std::runtime_error>([&] { way.save(earlier, std::string(5000, 'r')); }),
                earlier + ": cannot save: File too large");
    }
    EXPECT_EQ(messageOf<std::runtime_error>([&] { way.save(pathOf("folder"), "a report"); }),
              pathOf("folder") + ": cannot save: Is a directory");
    EXPECT_EQ(names(), (std::vector<std::string>{"folder", "report.xml"}));
    EXPECT_EQ(readFileText(earlier), "the earlier report");
  }
}

}  // namespace

}  // namespace segscore
