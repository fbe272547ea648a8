// Ctrl-C, SIGTERM and SIGHUP ask korimba-cli to stop: a flag is set, and a
// run or an undo ends after the move in progress, with its record closed
// and the outcome so far printed.
#pragma once

#include "core/rename/run.h"

namespace korimba::cli {

// What the signals stop: a run or an undo between two moves, a wait for
// another run's lock.
RunControl& InterruptControl();

// Installs the handlers. They do not restart the call they interrupt, so a
// wait for another run's lock ends at once.
void CatchInterrupts();

}  // namespace korimba::cli
