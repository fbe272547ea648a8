// Asking the processor to fetch memory that will soon be read.
#pragma once

namespace korimba::platform {

// Starts fetching the cache line at `at` into the caches; a hint, never a
// fault, whatever `at` is. Written as an instruction the compiler must keep:
// GCC takes a function whose only effect is __builtin_prefetch for one
// without effects and drops every call of it, so a look-up that only
// prefetches, called from another function, would vanish.
inline void PrefetchForReading(const void* at) {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(at)));
#elif defined(__aarch64__)
    asm volatile("prfm pldl1keep, %0" : : "Q"(*static_cast<const char*>(at)));
#else
    __builtin_prefetch(at);
#endif
}

}  // namespace korimba::platform
