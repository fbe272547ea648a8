// Giving freed memory back to the system.
#pragma once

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

}  // namespace korimba::platform
