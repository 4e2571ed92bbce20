#include "dataset/memory_budget.h"

#include "evaluation/scored_side.h"
#include "fileio/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace segscore {

namespace {

TEST(MemorySize, ReadsSizesWithUnitsAndRefusesTheRest) {
  EXPECT_EQ(parseMemorySize("100000"), 100000);
  EXPECT_EQ(parseMemorySize("512M"), 512LL << 20);
  EXPECT_EQ(parseMemorySize("8G"), 8LL << 30);
  EXPECT_EQ(parseMemorySize("1.5g"), 3LL << 29);
  EXPECT_EQ(parseMemorySize("2T"), 2LL << 40);
  for (const char* bad : {"", "G", "-1G", "0", "8GB", "8 G", "1e9", "0x10", "nan", "inf"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { parseMemorySize(bad); }),
              std::string("--memory \"") + bad + "\": expected a size such as 8G, 512M or 1.5G");
  }
}

TEST(MemorySize, TheLargestInputFollowsTheBudgetUnlessGiven) {
  const std::int64_t kMiB = 1 << 20;
  struct Case {
    std::string given;
    std::int64_t budget, expected;
  } cases[] = {
      {"", 10240 * kMiB, 2048 * kMiB},  // a fifth of the budget
      {"", 1024 * kMiB, 256 * kMiB},    // never below what every run read before
      {"", 0, 256 * kMiB},              // no budget known
      {"512M", 10240 * kMiB, 512 * kMiB},
      {"100", 0, 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(maxInputBytesFrom(c.given, c.budget), c.expected) << c.given;
  try {
    maxInputBytesFrom("lots", 0);
    ADD_FAILURE() << "no refusal";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "--max-input-size \"lots\": expected a size such as 8G, 512M or 1.5G");
  }
}

TEST(MemoryBudgetTest, PagesRunAtOnceOnlyWhileTheyFitAndAnOversizedPageRunsAlone) {
  // Budget 10: pages of 6 run one at a time, pages of 4 two at a time, a page of 15 alone.
  for (const auto& [need, most] : {std::pair<int, int>{6, 1}, {4, 2}, {15, 1}}) {
    SCOPED_TRACE(need);
    MemoryBudget budget(10);
    // As many as fit are taken at once, without waiting (a wait here would never end).
    for (int i = 0; i < most; ++i) budget.take(need);
    // One more is taken only once one of them is given back.
    std::atomic<bool> given{false};
    std::thread waiting([&, need = need, most = most] {
      budget.take(need);
      EXPECT_TRUE(given) << "taken while " << most << " were held";
      budget.give(need);
    });
    given = true;
    budget.give(need);
    waiting.join();
    for (int i = 1; i < most; ++i) budget.give(need);

    // Never more at once than fit, however the workers interleave.
    std::atomic<int> running{0}, peak{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w)
      workers.emplace_back([&, need = need] {
        for (int round = 0; round < 100; ++round) {
          budget.take(need);
          const int now = ++running;
          for (int seen = peak; now > seen && !peak.compare_exchange_weak(seen, now);) {
          }
          --running;
          budget.give(need);
        }
      });
    for (auto& w : workers) w.join();
    EXPECT_LE(peak, most);
  }
}

TEST(MemoryBudgetTest, EstimateGrowsWithThePagePixels) {
  EXPECT_EQ(estimatePageBytes(cv::Size(1000, 2000)), kBytesPerPage + kBytesPerPagePixel * 2000000);
  EXPECT_EQ(estimatePageBytes(std::nullopt), estimatePageBytes(cv::Size(2480, 3508)));
  // An image that takes more a pixel while it is decoded (a progressive CMYK JPEG) counts so.
  EXPECT_EQ(estimatePageBytes(cv::Size(1000, 2000), 11), kBytesPerPage + 11 * 2000000);
  EXPECT_EQ(estimatePageBytes(cv::Size(1000, 2000), 5), estimatePageBytes(cv::Size(1000, 2000)));
  EXPECT_GT(availableMemoryBytes().value_or(1), 0);
}

// The pair limit's default is the most pairs whose measured memory fits the share given to
// pairs, and a page at that limit, with an A4 page's estimate, fits the budget a machine
// with 1.7 GB free gives a batch (70% of it).
TEST(MemoryBudgetTest, APageAtTheDefaultPairLimitFitsTheDefaultBudget) {
  EXPECT_LE(kDefaultMaxSharedPairs * kBytesPerSharedPair, kDefaultSharedPairsBytes);
  EXPECT_GT((kDefaultMaxSharedPairs + 1) * kBytesPerSharedPair, kDefaultSharedPairsBytes);
  const std::int64_t budget = std::int64_t{1'700'000'000} / 10 * 7;
  EXPECT_LE(estimatePageBytes(std::nullopt) + kDefaultMaxSharedPairs * kBytesPerSharedPair, budget);
}

// The process's virtual memory now, from /proc/self/status.
std::int64_t virtualBytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  std::int64_t kilobytes = 0;
  for (std::string line; std::getline(status, line);)
    if (std::istringstream(line) >> key >> kilobytes && key == "VmSize:") return kilobytes * 1024;
  return -1;
}

// Under an address-space limit (ulimit -v) a page's buffers cannot be mapped once the limit is
// reached, however much memory the machine has: the default budget keeps within it.
TEST(MemoryBudgetTest, TheDefaultBudgetKeepsWithinTheAddressSpaceLimit) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // In a child of its own, so that the limit binds no other test.
    const std::int64_t room = std::int64_t{256} << 20;
    const std::int64_t now = virtualBytes();
    const struct rlimit limit = {static_cast<rlim_t>(now + room), static_cast<rlim_t>(now + room)};
    if (now < 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
    const std::optional<std::int64_t> left = availableMemoryBytes();
    const std::int64_t budget = memoryBudgetFrom("");
    ::_exit(left && *left > 0 && *left <= room && budget > 0 && budget <= room / 10 * 7 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: the limit could not be set; 1: the budget exceeds it";
}

}  // namespace

}  // namespace segscore
