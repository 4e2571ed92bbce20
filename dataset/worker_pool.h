// Running many independent tasks on a fixed number of threads.
#pragma once

#include <cstddef>
#include <functional>

namespace segscore {

// Calls task(i) exactly once for every i in [0, count), on min(workers, count) threads that
// each take the next index not yet taken, and returns when all calls have returned. Calls
// for different indices run concurrently. REQUIRES: workers >= 1; task does not throw.
void runOnWorkers(std::size_t count, int workers, const std::function<void(std::size_t)>& task);

// As above, except that when stop is given, a thread asks it before taking an index and
// takes no more once it returns true: the calls already begun finish, the rest are never
// made. REQUIRES: as above; stop does not throw.
void runOnWorkers(std::size_t count, int workers, const std::function<bool()>& stop,
                  const std::function<void(std::size_t)>& task);

}  // namespace segscore
