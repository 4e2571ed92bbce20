// Errors carry their context (file, element, position) up to the one place that reports them:
// each layer that knows a piece of the context puts it before the message as the error passes.
#pragma once

#include <stdexcept>
#include <string>

namespace segscore {

// A file that cannot be read at all: nothing there, not a regular file, too large, no
// permission. Everything else thrown while reading a file is bad input in it (Python tells the
// two apart as OSError and ValueError).
struct FileReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What work returns. An exception it throws is thrown again with context put before its
// message, and of the same type: std::invalid_argument, std::out_of_range, FileReadError, or
// std::runtime_error for any other of that family; any other exception passes unchanged.
template <typename Work>
auto withContext(const std::string& context, Work&& work) -> decltype(work()) {
  try {
    return work();
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument(context + e.what());
  } catch (const std::out_of_range& e) {
    throw std::out_of_range(context + e.what());
  } catch (const FileReadError& e) {
    throw FileReadError(context + e.what());
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(context + e.what());
  }
}

}  // namespace segscore
