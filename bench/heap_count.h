// The bytes the benchmark binary holds on the heap through operator new, and
// the most it held since the last reset: a case reports its heap bytes per
// row beside its time.
#pragma once

#include <cstddef>

namespace korimba::bench {

std::size_t HeapInUse();
// The peak starts again from what is in use now.
void ResetHeapPeak();
std::size_t HeapPeak();

}  // namespace korimba::bench
