// Giving freed memory back to the system, and the large arrays of a big
// folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace korimba::platform {

// From now on every block of 256 KiB or more (a list's rows, its blocks of
// names, a name table) is a mapping of its own, which goes back to the
// system the moment it is freed. (malloc's default raises that bound each
// time such a block is freed, and keeps the later ones in its heaps, where
// what is freed stays with the process.) Called first thing by the programs.
void ReturnLargeBlocksAtOnce();

// Returns the pages that freed memory left unused to the system, in every
// malloc arena (worker threads allocate in arenas of their own, which keep
// what was freed there). For a program that builds and drops large lists
// again and again, so that its memory does not creep up from one to the
// next.
void ReturnFreeMemory();

// Does that when it goes: for a piece of work whose big blocks are freed
// with its locals.
class ReturnFreeMemoryAfter {
  public:
    ReturnFreeMemoryAfter() = default;
    ~ReturnFreeMemoryAfter() { ReturnFreeMemory(); }
    ReturnFreeMemoryAfter(const ReturnFreeMemoryAfter&) = delete;
    ReturnFreeMemoryAfter& operator=(const ReturnFreeMemoryAfter&) = delete;
};

// An array of this size or more is a mapping of its own (see
// LargeArrayAllocator).
inline constexpr std::size_t kLargeArrayBytes = std::size_t{2} << 20;

// Maps `bytes` (a multiple of kLargeArrayBytes) at an address aligned to
// kLargeArrayBytes, asking the kernel to back it with huge pages where it
// can (madvise MADV_HUGEPAGE); nullptr where it cannot be mapped.
void* MapLargeArray(std::size_t bytes) noexcept;
void UnmapLargeArray(void* at, std::size_t bytes) noexcept;

// The allocator of the few arrays that grow with a folder (its rows, a name
// table's slots, a run's rows): from kLargeArrayBytes up, an array is a
// mapping of its own in huge pages where the system has them, so that a
// walk over a million rows in any order neither faults on every 4 KiB nor
// waits on the processor's table of pages at each step; it goes back to the
// system the moment it is freed. A smaller array comes from malloc.
template <typename T>
class LargeArrayAllocator {
  public:
    using value_type = T;

    LargeArrayAllocator() = default;
    template <typename U>
    LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > SIZE_MAX / sizeof(T))
            throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kLargeArrayBytes)
            return std::allocator<T>().allocate(n);
        void* at = MapLargeArray(Mapped(bytes));
        if (at == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(at);
    }
    void deallocate(T* at, std::size_t n) noexcept {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kLargeArrayBytes)
            std::allocator<T>().deallocate(at, n);
        else
            UnmapLargeArray(at, Mapped(bytes));
    }

    friend bool operator==(const LargeArrayAllocator&, const LargeArrayAllocator&) { return true; }

  private:
    static std::size_t Mapped(std::size_t bytes) {
        return (bytes + kLargeArrayBytes - 1) / kLargeArrayBytes * kLargeArrayBytes;
    }
};

}  // namespace korimba::platform
