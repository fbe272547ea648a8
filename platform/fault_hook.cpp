#include "platform/fault_hook.h"

#include <utility>

namespace korimba::platform {
namespace {

// The one hook of the process; empty outside tests.
FaultHook& Hook() {
    static FaultHook hook;
    return hook;
}

}  // namespace

void SetFaultHookForTesting(FaultHook hook) {
    Hook() = std::move(hook);
}

int InjectedFault(FaultPoint point) {
    const FaultHook& hook = Hook();
    return hook ? hook(point) : 0;
}

}  // namespace korimba::platform
