// How many pages a batch evaluates at once: as many as its workers, as long as their
// estimated peak memory fits a budget, so that a dataset of large scans does not run the
// machine out of memory.
#pragma once

#include <opencv2/core.hpp>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace segscore {

// Measured peak memory of one evaluation: about 6 bytes a page pixel beyond a process's
// base (384 MB for a 7100 x 10590 newspaper page, 55 MB for an A4 page at 300 dpi); the
// estimate rounds up, leaving room for the pairs of heavily overlapping regions.
inline constexpr std::int64_t kBytesPerPagePixel = 8;
inline constexpr std::int64_t kBytesPerPage = 32 << 20;

// The estimated peak memory of evaluating a page of size; a page whose size is unknown is
// taken as an A4 page at 300 dpi. decodingBytesPerPixel: what its image takes a pixel while it
// is decoded (ImageHeader), counted where it is more than the evaluation's.
std::int64_t estimatePageBytes(std::optional<cv::Size> size,
                               std::int64_t decodingBytesPerPixel = 0);

// The memory this process may still use: the least of the system's available memory, what
// its control group's limit leaves (cgroup v2 or v1) and what its address-space limit leaves
// of its virtual memory (RLIMIT_AS); nullopt when none can be read.
std::optional<std::int64_t> availableMemoryBytes();

// "8G", "512M", "1.5G", "100000" (bytes), with K, M, G, T as powers of 1024. Throws
// std::invalid_argument naming option and text otherwise.
std::int64_t parseMemorySize(const std::string& text, const std::string& option = "--memory");

// Measured: a COCO file parsed takes some 4.5 times its size while its text is still held.
inline constexpr std::int64_t kParsedBytesPerInputByte = 5;

// The largest input file a run of budget bytes reads whole: parseMemorySize of given
// (--max-input-size) when it is not empty, else what the budget can parse
// (budget / kParsedBytesPerInputByte), never less than kDefaultMaxInputFileBytes. Throws as
// parseMemorySize.
std::int64_t maxInputBytesFrom(const std::string& given, std::int64_t budget);

// The budget of a batch: parseMemorySize of text, or when text is empty 70% of
// availableMemoryBytes (0, no budget, when that is unknown). Throws as parseMemorySize.
std::int64_t memoryBudgetFrom(const std::string& text);

// A budget of bytes that pages take while they run and give back after. A page that alone
// needs more than the budget waits until nothing else runs and then runs alone.
class MemoryBudget {
 public:
  explicit MemoryBudget(std::int64_t bytes) : budget_(bytes) {}
  // Blocks until bytes fit (or nothing else holds any), then takes them.
  void take(std::int64_t bytes);
  void give(std::int64_t bytes);

 private:
  std::mutex lock_;
  std::condition_variable freed_;
  std::int64_t budget_;
  std::int64_t used_ = 0;
};

}  // namespace segscore
