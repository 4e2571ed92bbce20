// What every fuzz target shares: the input as text, and the rule that tells a reader's
// refusal of bad input from a finding.
//
// A target is one file, NAME_fuzz.cc, defining LLVMFuzzerTestOneInput; fuzz/CMakeLists.txt
// builds it as a libFuzzer target (SEGSCORE_FUZZ) or, with replay_main.cc, as a program that
// runs saved inputs through it once (the tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

namespace segscore {

// The fuzzer's bytes as a string, NUL bytes included.
inline std::string fuzzText(const uint8_t* data, std::size_t size) {
  return size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(data), size);
}

// Reports what was found and aborts, so that the fuzzer saves the input as a crash.
[[noreturn]] inline void fuzzFinding(const std::string& what) {
  std::fprintf(stderr, "fuzz finding: %s\n", what.c_str());
  std::abort();
}

// Aborts with what unless condition holds.
inline void fuzzCheck(bool condition, const std::string& what) {
  if (!condition) fuzzFinding(what);
}

// Runs read, which reads fuzzed input of a file named fileName. A reader refuses bad input
// by throwing a std::exception whose message starts with "<fileName>: ", and that is
// expected. Findings: a message that does not name the file, std::bad_alloc (the inputs are
// a few kilobytes, far from exhausting memory) and an exception of any other type.
template <class Read>
void readOrRefuse(const std::string& fileName, Read read) {
  try {
    read();
  } catch (const std::bad_alloc&) {
    fuzzFinding("std::bad_alloc reading " + fileName);
  } catch (const std::exception& e) {
    const std::string message = e.what();
    fuzzCheck(message.compare(0, fileName.size() + 2, fileName + ": ") == 0,
              "a refusal that does not name the file: " + message);
  } catch (...) {
    fuzzFinding("an exception that is no std::exception, reading " + fileName);
  }
}

}  // namespace segscore
