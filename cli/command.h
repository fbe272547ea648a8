// korimba-cli from its arguments to its exit status.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace korimba::cli {

// Runs the command with `args` (those after the program name), printing the
// plan or outcome to `out` and problems to `err`. Returns the exit status.
int RunCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace korimba::cli
