// SIGINT and SIGTERM during a batch: the first asks the run to stop taking pages, so that it
// can finish the pages in flight and write the summaries of what is done; a second ends the
// process at once.
#pragma once

#include <functional>

namespace segscore {

// Installs handlers for SIGINT and SIGTERM. The first of these signals to arrive is recorded
// for interruptSignal() and a notice goes to standard error; any later one restores the
// default action and raises itself again, which ends the process at once (every output is
// saved atomically, so no file is left half-written). SA_RESTART: system calls in progress
// (a read, an fsync) go on rather than fail.
void catchInterrupts();

// The signal that arrived first since catchInterrupts(): SIGINT or SIGTERM; 0 while none has.
// Safe to call from any thread.
int interruptSignal();

// The exit status of a run that signal stopped: 128 + its number (130 for SIGINT, 143 for
// SIGTERM), as a shell reports a process that the signal ended.
int interruptExitStatus(int signal);

// For the tests of interruption: with SEGSCORE_TEST_STOP_BEFORE_PAGE=N in the environment, a
// callback that stops the whole process (SIGSTOP) when page N is taken, before any of its work,
// so that a test can signal the run with that page in flight at a known point, whatever the
// machine's speed. Without the variable, an empty function.
std::function<void(int position)> stopBeforePageForTests();

}  // namespace segscore
