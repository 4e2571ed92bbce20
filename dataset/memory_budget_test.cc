#include "dataset/memory_budget.h"

#include "fileio/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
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

TEST(MemoryBudgetTest, PagesRunAtOnceOnlyWhileTheyFitAndAnOversizedPageRunsAlone) {
  // Budget 10: pages of 6 run one at a time, pages of 4 two at a time, a page of 15 alone.
  for (const auto& [need, most] : {std::pair<int, int>{6, 1}, {4, 2}, {15, 1}}) {
    SCOPED_TRACE(need);
    MemoryBudget budget(10);
    std::atomic<int> running{0}, peak{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w)
      workers.emplace_back([&, need = need] {
        budget.take(need);
        const int now = ++running;
        for (int seen = peak; now > seen && !peak.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        --running;
        budget.give(need);
      });
    for (auto& w : workers) w.join();
    EXPECT_EQ(peak, most);
  }
}

TEST(MemoryBudgetTest, EstimateGrowsWithThePagePixels) {
  EXPECT_EQ(estimatePageBytes(cv::Size(1000, 2000)), kBytesPerPage + kBytesPerPagePixel * 2000000);
  EXPECT_EQ(estimatePageBytes(std::nullopt), estimatePageBytes(cv::Size(2480, 3508)));
  EXPECT_GT(availableMemoryBytes().value_or(1), 0);
}

}  // namespace

}  // namespace segscore
