#include "platform/memory.h"

#include <malloc.h>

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

}  // namespace korimba::platform
