/*
 * Shares out task indices through one atomic counter, on the calling thread when a single worker
 * is enough and otherwise on new threads joined before returning.
 */
#include "dataset/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace segscore {

void runOnWorkers(std::size_t count, int workers, const std::function<void(std::size_t)>& task) {
  runOnWorkers(count, workers, nullptr, task);
}

void runOnWorkers(std::size_t count, int workers, const std::function<bool()>& stop,
                  const std::function<void(std::size_t)>& task) {
  std::atomic<std::size_t> next{0};
  // An empty stop is tested first, because calling an empty std::function throws.
  const auto stopped = [&] { return stop && stop(); };
  const auto work = [&] {
    while (!stopped()) {
      const std::size_t i = next++;
      if (i >= count) return;
      task(i);
    }
  };
  // A count of 0 gives 0 threads and takes the inline path, which returns without calling task.
  const std::size_t threads = std::min<std::size_t>(std::max(workers, 1), count);
  if (threads <= 1) {
    work();
    return;
  }
  std::vector<std::thread> pool;
  for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(work);
  for (auto& thread : pool) thread.join();
}

}  // namespace segscore
