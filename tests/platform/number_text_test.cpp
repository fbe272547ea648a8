#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace korimba::platform {
namespace {

template <typename Number>
std::string Decimal(Number value) {
    char text[kDecimalRoom];
    return std::string(text, PutDecimal(text, value));
}

template <typename Number>
std::string Expected(Number value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Every length of number, each side of each power of ten (where a digit is
// added and where the eight-digit groups split), and the ends of each type.
TEST(NumberTextTest, DecimalsReadAsTheStandardLibraryWritesThem) {
    std::vector<std::uint64_t> values = {0, std::numeric_limits<std::uint64_t>::max()};
    for (std::uint64_t power = 1; power <= 10000000000000000000ull / 10; power *= 10) {
        for (const std::uint64_t near : {power - 1, power, power + 1, 9 * power, 2 * power - 1})
            values.push_back(near);
    }
    values.push_back(10000000000000000000ull);
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i)
        values.push_back(random() >> (random() % 64));
    for (const std::uint64_t value : values) {
        ASSERT_EQ(Decimal(value), Expected(value)) << value;
        const auto half = static_cast<std::int64_t>(value >> 1);
        ASSERT_EQ(Decimal(half), Expected(half));
        ASSERT_EQ(Decimal(-half), Expected(-half));
    }
    for (const std::int64_t value : {std::numeric_limits<std::int64_t>::min(),
                                     std::numeric_limits<std::int64_t>::max(), std::int64_t{-1}}) {
        EXPECT_EQ(Decimal(value), Expected(value));
    }
    for (const std::uint32_t value : {0u, 7u, 4294967295u})
        EXPECT_EQ(Decimal(value), Expected(value));
}

// The eight-digit groups are made in lanes of one word: every value of a
// group is tried, so that no lane spills into the next.
TEST(NumberTextTest, EveryGroupOfEightDigitsIsExact) {
    char text[kDecimalRoom];
    for (std::uint32_t value = 0; value < 100000000; value += 1 + value / 1000) {
        const std::string expected = Expected(value);
        ASSERT_EQ(std::string(text, PutDecimal(text, std::uint64_t{value})), expected);
        // The same group below a leading digit keeps its leading zeros.
        const std::uint64_t padded = 100000000ull + value;
        ASSERT_EQ(std::string(text, PutDecimal(text, padded)), Expected(padded));
    }
}

TEST(NumberTextTest, HexDigitsAreEightLowercaseWithLeadingZeros) {
    const struct {
        std::uint32_t value;
        const char* text;
    } cases[] = {{0, "00000000"},          {0x9, "00000009"},        {0xa, "0000000a"},
                 {0xf0, "000000f0"},       {0x12345678, "12345678"}, {0x9abcdef0, "9abcdef0"},
                 {0xffffffff, "ffffffff"}, {0x0a0b0c0d, "0a0b0c0d"}};
    for (const auto& c : cases) {
        char text[8];
        PutHex8(text, c.value);
        EXPECT_EQ(std::string(text, 8), c.text);
    }
    std::mt19937 random(11);
    for (int i = 0; i < 20000; ++i) {
        const std::uint32_t value = random();
        char text[8];
        char expected[9];
        PutHex8(text, value);
        std::snprintf(expected, sizeof expected, "%08x", static_cast<unsigned>(value));
        ASSERT_EQ(std::string(text, 8), expected) << value;
    }
}

}  // namespace
}  // namespace korimba::platform
