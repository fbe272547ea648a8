// korimba-cli from its arguments to its exit status.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "core/rename/run.h"

namespace korimba::cli {

// Runs the command with `args` (those after the program name), printing the
// plan or outcome to `out` and problems to `err`.
// Where `stop` is set (by a signal) a run or undo ends after the move in
// progress, and a wait for another run in the folder ends at once.
ExitStatus RunCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err,
                  RunControl* stop = nullptr);

}  // namespace korimba::cli
