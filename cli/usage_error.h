// The failure of a command that cannot run as given: the command line reports it with exit
// status 2, every other failure with 1.
#pragma once

#include <stdexcept>
#include <string>

namespace segscore {

// The command cannot run as given: a bad combination of options, a list, folder or summary
// that cannot be read or does not fit.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What work returns; a std::runtime_error or std::invalid_argument it throws (an input of the
// command that cannot be read or does not fit) is thrown again as a UsageError with
// prefix before its message.
template <typename Work>
auto asUsageError(Work&& work, const std::string& prefix = "") -> decltype(work()) {
  try {
    return work();
  } catch (const UsageError&) {
    throw;
  } catch (const std::runtime_error& e) {
    throw UsageError(prefix + e.what());
  } catch (const std::invalid_argument& e) {
    throw UsageError(prefix + e.what());
  }
}

}  // namespace segscore
