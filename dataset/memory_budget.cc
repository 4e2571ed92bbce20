#include "dataset/memory_budget.h"

#include "fileio/file_text.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>

namespace segscore {

std::int64_t estimatePageBytes(std::optional<cv::Size> size, std::int64_t decodingBytesPerPixel) {
  const cv::Size page = size.value_or(cv::Size(2480, 3508));
  return kBytesPerPage + std::max(kBytesPerPagePixel, decodingBytesPerPixel) *
                             static_cast<std::int64_t>(page.width) * page.height;
}

namespace {

std::optional<std::int64_t> readNumber(const std::string& path) {
  std::ifstream file(path);
  std::string text;
  if (!(file >> text) || text == "max") return std::nullopt;
  try {
    return std::stoll(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::int64_t> memAvailable() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::int64_t kilobytes = 0;
  std::string unit;
  while (meminfo >> key >> kilobytes >> unit)
    if (key == "MemAvailable:") return kilobytes * 1024;
  return std::nullopt;
}

// What the control group's memory limit leaves: v2 at /sys/fs/cgroup, v1 under memory/.
std::optional<std::int64_t> cgroupLeft() {
  for (const auto& [limit, usage] :
       {std::pair<const char*, const char*>{"/sys/fs/cgroup/memory.max",
                                            "/sys/fs/cgroup/memory.current"},
        {"/sys/fs/cgroup/memory/memory.limit_in_bytes",
         "/sys/fs/cgroup/memory/memory.usage_in_bytes"}}) {
    const auto max = readNumber(limit);
    if (!max || *max >= (std::int64_t{1} << 60)) continue;  // "max" or v1's "no limit"
    return *max - readNumber(usage).value_or(0);
  }
  return std::nullopt;
}

// What the address-space limit (RLIMIT_AS: ulimit -v, prlimit --as) leaves of this process's
// virtual memory: every mapping counts against it, so a page's buffers fail to be allocated
// there long before the system runs short.
std::optional<std::int64_t> addressSpaceLeft() {
  struct rlimit limit;
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  std::ifstream status("/proc/self/status");
  std::string key;
  std::int64_t used = 0;  // VmSize, in kB
  for (std::string line; std::getline(status, line);)
    if (std::istringstream(line) >> key >> used && key == "VmSize:") break;
  const auto most = static_cast<std::int64_t>(std::min<rlim_t>(
      limit.rlim_cur, static_cast<rlim_t>(std::numeric_limits<std::int64_t>::max())));
  return std::max<std::int64_t>(0, most - used * 1024);
}

}  // namespace

std::optional<std::int64_t> availableMemoryBytes() {
  std::optional<std::int64_t> least;
  for (const auto& left : {memAvailable(), cgroupLeft(), addressSpaceLeft()})
    if (left && (!least || *left < *least)) least = left;
  return least;
}

std::int64_t parseMemorySize(const std::string& text, const std::string& option) {
  const auto fault = [&] {
    return std::invalid_argument(option + " \"" + text +
                                 "\": expected a size such as 8G, 512M or 1.5G");
  };
  std::size_t used = 0;
  double value = 0;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    throw fault();
  }
  if (!(value > 0) || text.find_first_of("eExXpP") != std::string::npos) throw fault();
  const std::string unit = text.substr(used);
  double scale = 1;
  if (unit == "K" || unit == "k")
    scale = 1024.0;
  else if (unit == "M" || unit == "m")
    scale = 1024.0 * 1024;
  else if (unit == "G" || unit == "g")
    scale = 1024.0 * 1024 * 1024;
  else if (unit == "T" || unit == "t")
    scale = 1024.0 * 1024 * 1024 * 1024;
  else if (!unit.empty())
    throw fault();
  const double bytes = std::floor(value * scale);
  if (bytes < 1 || bytes > 9.0e18) throw fault();
  return static_cast<std::int64_t>(bytes);
}

void MemoryBudget::take(std::int64_t bytes) {
  std::unique_lock<std::mutex> hold(lock_);
  freed_.wait(hold, [&] { return used_ == 0 || used_ + bytes <= budget_; });
  used_ += bytes;
}

void MemoryBudget::give(std::int64_t bytes) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    used_ -= bytes;
  }
  freed_.notify_all();
}

std::int64_t memoryBudgetFrom(const std::string& text) {
  // A share of what is free, leaving room for the rest of the machine and for estimates
  // that fall short (the pairs of heavily overlapping regions).
  return !text.empty() ? parseMemorySize(text) : availableMemoryBytes().value_or(0) / 10 * 7;
}

std::int64_t maxInputBytesFrom(const std::string& given, std::int64_t budget) {
  if (!given.empty()) return parseMemorySize(given, "--max-input-size");
  return std::max<std::int64_t>(kDefaultMaxInputFileBytes, budget / kParsedBytesPerInputByte);
}

}  // namespace segscore
