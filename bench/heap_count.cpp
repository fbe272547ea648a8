// Replaces the global operator new and delete of the benchmark binary with
// ones that count what they hand out (malloc's usable size of each block).
#include "bench/heap_count.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace korimba::bench {
namespace {

// Counts usable bytes, which can exceed what was asked for. Atomic because any thread may
// allocate, and constant-initialised, so allocations made by static constructors are counted too.
std::atomic<std::size_t> inUse{0};
std::atomic<std::size_t> peak{0};

void* Counted(void* block) {
    if (block == nullptr)
        return nullptr;
    // fetch_add returns the total before the addition, so the size is added again: 100 in use and
    // a block of 24 give 124.
    const std::size_t now = inUse.fetch_add(malloc_usable_size(block)) + malloc_usable_size(block);
    std::size_t high = peak.load(std::memory_order_relaxed);
    // A failed exchange reloads `high`, so the loop also ends once another thread has stored a
    // peak at least as large.
    while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) {
    }
    return block;
}

void* Allocate(std::size_t size, std::size_t alignment) {
    // Zero bytes become one, because malloc(0) may return null and operator new would take that
    // for failure. aligned_alloc gets a multiple of the alignment: 100 bytes at 64 become 128.
    void* block =
        alignment <= alignof(std::max_align_t)
            ? std::malloc(size == 0 ? 1 : size)
            : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    return Counted(block);
}

void Release(void* block) {
    if (block == nullptr)
        return;
    // The size must be read before the block is freed; it is the same measure Counted added.
    inUse.fetch_sub(malloc_usable_size(block));
    std::free(block);
}

}  // namespace

std::size_t HeapInUse() {
    return inUse.load();
}

void ResetHeapPeak() {
    peak.store(inUse.load());
}

std::size_t HeapPeak() {
    return peak.load();
}

}  // namespace korimba::bench

using korimba::bench::Allocate;
using korimba::bench::Release;

void* operator new(std::size_t size) {
    // Alignment 0 selects the malloc branch.
    if (void* block = Allocate(size, 0))
        return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* block = Allocate(size, static_cast<std::size_t>(alignment)))
        return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return operator new(size, alignment);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size, 0);
}
// Every delete form can share Release: free takes blocks from malloc and aligned_alloc alike, and
// the size comes from the block, not the arguments.
void operator delete(void* block) noexcept {
    Release(block);
}
void operator delete[](void* block) noexcept {
    Release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    Release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    Release(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    Release(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    Release(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    Release(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    Release(block);
}
// Called when a constructor throws inside new (std::nothrow).
void operator delete(void* block, const std::nothrow_t&) noexcept {
    Release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    Release(block);
}
