/*
 * Counts finished pages under a lock and redraws one terminal line in place, with the rate so far
 * and the time left extrapolated from it.
 */
#include "cli/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace segscore {

namespace {

// "m:ss", or "h:mm:ss" from an hour on.
std::string clockText(double seconds) {
  // Rounded before it is split into fields, so 59.6 seconds gives 1:00, not 0:60.
  const long total = std::lround(std::max(seconds, 0.0));
  char text[32];
  if (total >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  return text;
}

}  // namespace

std::string formatProgressLine(int done, int total, double seconds) {
  std::string line = std::to_string(done) + "/" + std::to_string(total) + " pages";
  // Returning here keeps a zero divisor out of both divisions below.
  if (done == 0 || seconds <= 0) return line;
  const double rate = done / seconds;
  char rateText[32];
  std::snprintf(rateText, sizeof rateText, "%.1f", rate);
  line += std::string(", ") + rateText + " pages/s, ";
  if (done >= total) return line + clockText(seconds) + " in all";
  return line + clockText((total - done) / rate) + " left";
}

void ProgressLine::pageDone() {
  std::lock_guard<std::mutex> hold(lock_);
  ++done_;
  if (!show_) return;
  const auto now = std::chrono::steady_clock::now();
  // shown_ starts equal to start_, so nothing appears in the first 200 ms unless the last page
  // finishes.
  if (done_ < total_ && now - shown_ < std::chrono::milliseconds(200)) return;
  shown_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // The escape sequence erases what a longer earlier line left behind.
  std::cerr << '\r' << formatProgressLine(done_, total_, seconds) << "\x1b[K"
            << (done_ == total_ ? "\n" : "") << std::flush;
}

void ProgressLine::finish() {
  std::lock_guard<std::mutex> hold(lock_);
  if (show_ && done_ > 0 && done_ < total_) std::cerr << '\n';
}

}  // namespace segscore
