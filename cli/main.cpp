// korimba-cli: the renumbering run from a terminal, with an exact preview and
// undo.
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/interrupt.h"
#include "core/folder/capture_reading.h"
#include "platform/memory.h"

int main(int argc, char** argv) {
    korimba::platform::ReturnLargeBlocksAtOnce();
    // Before any thread starts (the progress line, the readers of --sort taken).
    korimba::PrepareCaptureTimeReading();
    const std::vector<std::string> args(argv + 1, argv + argc);
    korimba::cli::CatchInterrupts();
    return korimba::cli::ExitCode(
        korimba::cli::RunCli(args, stdout, stderr, &korimba::cli::InterruptControl()));
}
