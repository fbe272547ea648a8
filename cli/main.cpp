// korimba-cli: the renumbering run from a terminal, with an exact preview and
// undo.
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/interrupt.h"
#include "platform/memory.h"

int main(int argc, char** argv) {
    korimba::platform::ReturnLargeBlocksAtOnce();
    const std::vector<std::string> args(argv + 1, argv + argc);
    korimba::cli::CatchInterrupts();
    return korimba::cli::ExitCode(
        korimba::cli::RunCli(args, stdout, stderr, &korimba::cli::InterruptControl()));
}
