// The failure of a command that cannot run as given: the command line reports it with exit
// status 2, every other failure with 1.
#pragma once

#include <stdexcept>

// The command cannot run as given: a bad combination of options, a list, folder or summary
// that cannot be read or does not fit.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
