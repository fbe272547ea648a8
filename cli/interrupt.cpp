#include "cli/interrupt.h"

#include <signal.h>

namespace korimba::cli {
namespace {

// The handler only asks for a stop: one lock-free atomic store.
void OnSignal(int) {
    InterruptControl().RequestStop();
}

}  // namespace

RunControl& InterruptControl() {
    static RunControl control;
    return control;
}

void CatchInterrupts() {
    InterruptControl();  // made before a signal can need it
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART
    // sigaction fails only for a signal that cannot be caught; these can.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

}  // namespace korimba::cli
