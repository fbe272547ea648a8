#include "platform/memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>

namespace korimba::platform {

void ReturnLargeBlocksAtOnce() {
    // Setting the bound also keeps malloc from moving it.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}

void ReturnFreeMemory() {
    // malloc_trim gives back the free pages inside every arena, not only
    // those at the top of the main heap; it cannot fail in a way that
    // matters (it says only whether anything was given back).
    malloc_trim(0);
}

void* MapLargeArray(std::size_t bytes) noexcept {
    // Mapped with room to spare, then cut to the aligned part: the kernel
    // gives huge pages only to aligned ranges.
    const std::size_t room = bytes + kLargeArrayBytes;
    void* mapped = mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kLargeArrayBytes - 1) & ~(kLargeArrayBytes - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    const std::size_t tail = start + room - (aligned + bytes);
    if (tail > 0)
        munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    // Only advice: where the system has no huge pages, small ones back it.
    (void)madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void UnmapLargeArray(void* at, std::size_t bytes) noexcept {
    munmap(at, bytes);
}

}  // namespace korimba::platform
