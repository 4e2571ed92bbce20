#include "cli/interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace segscore {

namespace {

std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free,
              "a signal handler may only use lock-free atomics");

// Chosen before any signal: the handler may only call async-signal-safe functions, so it
// cannot ask whether standard error is a terminal. On one, the notice starts on a line of its
// own rather than after the progress line.
const char* notice = "";
std::size_t noticeLength = 0;

constexpr char kNotice[] =
    "segscore: interrupted: finishing the pages in flight, then writing the summaries "
    "(interrupt again to stop at once)\n";
constexpr char kNoticeAfterProgress[] =
    "\nsegscore: interrupted: finishing the pages in flight, then writing the summaries "
    "(interrupt again to stop at once)\n";

void onSignal(int signal) {
  int none = 0;
  if (received.compare_exchange_strong(none, signal)) {
    const ssize_t written = ::write(STDERR_FILENO, notice, noticeLength);
    static_cast<void>(written);  // nothing to be done if standard error is gone
    return;
  }
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
}

}  // namespace

void catchInterrupts() {
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  notice = terminal ? kNoticeAfterProgress : kNotice;
  noticeLength = (terminal ? sizeof kNoticeAfterProgress : sizeof kNotice) - 1;
  struct sigaction action = {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

int interruptSignal() { return received.load(); }

int interruptExitStatus(int signal) { return 128 + signal; }

std::function<void(int position)> stopBeforePageForTests() {
  const char* page = std::getenv("SEGSCORE_TEST_STOP_BEFORE_PAGE");
  if (page == nullptr || *page == '\0') return {};
  const int position = std::atoi(page);
  // raise() stops every thread: the process stays stopped until it is sent SIGCONT, and a
  // signal sent to this thread meanwhile is handled as it resumes, before the page's work.
  return [position](int begun) {
    if (begun == position) ::raise(SIGSTOP);
  };
}

}  // namespace segscore
