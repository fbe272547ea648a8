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

std::atomic<bool> fault_hook_detail::installed{false};

void SetFaultHookForTesting(FaultHook hook) {
    fault_hook_detail::installed.store(false);
    Hook() = std::move(hook);
    fault_hook_detail::installed.store(static_cast<bool>(Hook()));
}

int fault_hook_detail::CallHook(FaultPoint point) {
    const FaultHook& hook = Hook();
    return hook ? hook(point) : 0;
}

}  // namespace korimba::platform
