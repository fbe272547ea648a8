#include "cli/interrupt.h"

#include <signal.h>

namespace korimba::cli {
namespace {

// The one piece of state a signal handler may touch: a lock-free atomic.
StopFlag interrupted{false};
static_assert(StopFlag::is_always_lock_free);

void OnSignal(int) {
    interrupted.store(true, std::memory_order_relaxed);
}

}  // namespace

const StopFlag& InterruptFlag() {
    return interrupted;
}

void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

}  // namespace korimba::cli
