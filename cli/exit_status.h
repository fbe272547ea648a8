// How korimba-cli ends: its exit status, one value per kind of ending.
#pragma once

namespace korimba::cli {

enum class ExitStatus : int {
    Done = 0,           // every file renamed (moved back)
    SomeFailed = 1,     // some could not be
    Usage = 2,          // bad usage, or a folder that cannot be opened
    Stopped = 3,        // the run stops at a file that keeps its name
    Interrupted = 130,  // ended by Ctrl-C, SIGTERM or SIGHUP
};

// The number the process ends with.
constexpr int ExitCode(ExitStatus status) {
    return static_cast<int>(status);
}

}  // namespace korimba::cli
