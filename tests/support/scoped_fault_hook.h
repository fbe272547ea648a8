// Installing a fault hook for the length of a scope.
#pragma once

#include <utility>

#include "platform/fault_hook.h"

namespace korimba::testing {

class ScopedFaultHook {
  public:
    explicit ScopedFaultHook(platform::FaultHook hook) {
        platform::SetFaultHookForTesting(std::move(hook));
    }
    ~ScopedFaultHook() { platform::SetFaultHookForTesting({}); }
    ScopedFaultHook(const ScopedFaultHook&) = delete;
    ScopedFaultHook& operator=(const ScopedFaultHook&) = delete;
};

}  // namespace korimba::testing
