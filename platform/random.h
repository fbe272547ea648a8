// Random bits from the kernel, for names no one can guess ahead (the
// temporary name a cycle of renames goes through).
#pragma once

#include <cstdint>

namespace korimba::platform {

// 64 bits from getrandom(2); where the kernel has none to give (a very early
// boot), from std::random_device.
std::uint64_t RandomBits();

}  // namespace korimba::platform
