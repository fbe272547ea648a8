#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace korimba::platform {
namespace {

// An array that grows past kLargeArrayBytes moves from malloc into mappings
// of its own, aligned for huge pages, keeping every value on the way, and
// back to malloc when it shrinks below.
TEST(LargeArrayAllocatorTest, AnArrayKeepsItsValuesAcrossTheLargeBound) {
    std::vector<std::uint64_t, LargeArrayAllocator<std::uint64_t>> values;
    const std::size_t large = kLargeArrayBytes / sizeof(std::uint64_t);
    for (std::uint64_t i = 0; i < 3 * large; ++i)
        values.push_back(i * 2654435761u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(values.data()) % kLargeArrayBytes, 0u);
    for (std::uint64_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(values[i], i * 2654435761u) << i;

    values.resize(10);
    values.shrink_to_fit();
    ASSERT_EQ(values.size(), 10u);
    for (std::uint64_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i], i * 2654435761u);

    // A copy is an array of its own.
    values.assign(large + 1, 7);
    const auto copy = values;
    values[large] = 8;
    EXPECT_EQ(copy[large], 7u);
    EXPECT_EQ(values[large], 8u);
}

}  // namespace
}  // namespace korimba::platform
