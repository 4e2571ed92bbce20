// The command-line interface: segscore with arguments runs commands (score, batch, merge)
// instead of the dialogue.
#pragma once

namespace segscore {

// Runs the command that argv names and returns the exit status: 0 on success, 1 when an
// evaluation failed, 2 for a usage error (the message on standard error).
int runCommandLine(int argc, char** argv);

}  // namespace segscore
