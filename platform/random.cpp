/*
 * Draws 64 bits from the kernel in one call, or joins two draws of std::random_device where that
 * fails.
 */
#include "platform/random.h"

#include <sys/random.h>

#include <random>

namespace korimba::platform {

std::uint64_t RandomBits() {
    std::uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, 0) == static_cast<ssize_t>(sizeof bits))
        return bits;
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ device();
}

}  // namespace korimba::platform
