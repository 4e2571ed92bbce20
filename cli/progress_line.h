// The progress line of a batch on a terminal.
#pragma once

#include <chrono>
#include <mutex>
#include <string>

namespace segscore {

// "37/200 pages, 12.3 pages/s, 0:13 left" after `seconds` of a run with `done` of `total`
// pages finished; once done == total, "200/200 pages, 14.1 pages/s, 0:14 in all". The rate
// and the time left are left out until a page has finished.
std::string formatProgressLine(int done, int total, double seconds);

// The progress line of a running batch on standard error: shown at most five times a second,
// and always once the last page is done. Safe from several workers at once.
class ProgressLine {
 public:
  // show: whether to show it at all (standard error is a terminal).
  ProgressLine(int total, bool show) : total_(total), show_(show) {}
  // One more page is done.
  void pageDone();
  // Ends a line left unfinished by a run that stopped before its last page.
  void finish();

 private:
  std::mutex lock_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point shown_ = start_;
  int done_ = 0;
  const int total_;
  const bool show_;
};

}  // namespace segscore
