// Numbers written as text into a buffer, eight digits at a time: the undo
// record writes several on each line of a run, one line a file.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace korimba::platform {

// The most bytes PutDecimal writes: the twenty digits of the largest 64-bit
// number, or a minus sign and nineteen. It may write up to this many bytes
// at `at` even for a short number; the bytes past the one it returns are
// left undefined.
inline constexpr int kDecimalRoom = 20;

namespace number_text_detail {

// The eight decimal digits of `value` (< 100,000,000), leading zeros
// included, as eight bytes in the order they are written, each 0..9.
inline std::uint64_t EightDigits(std::uint32_t value) {
    // Split into two halves of four digits, then each into two pairs, then
    // each pair into two digits, each step in every lane at once: the
    // multiplications divide by 100 and by 10 exactly for the values a lane
    // can hold (below 10,000 and below 100).
    const std::uint64_t halves = (value / 10000) | (std::uint64_t{value % 10000} << 32);
    const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007Full;
    const std::uint64_t pairs = hundreds | ((halves - hundreds * 100) << 16);
    const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Full;
    const std::uint64_t digits = tens | ((pairs - tens * 10) << 8);
    if constexpr (std::endian::native == std::endian::little)
        return digits;
    else
        return __builtin_bswap64(digits);
}

inline void Store8(char* at, std::uint64_t bytes) {
    std::memcpy(at, &bytes, 8);
}

// Writes `value` (< 100,000,000) without leading zeros: eight bytes stored,
// the significant ones first.
inline char* PutShort(char* at, std::uint32_t value) {
    const std::uint64_t digits = EightDigits(value);
    // The leading zero digits are the first bytes; at least one digit stays.
    const int zeros = value == 0                                   ? 7
                      : std::endian::native == std::endian::little ? std::countr_zero(digits) / 8
                                                                   : std::countl_zero(digits) / 8;
    const std::uint64_t shown =
        std::endian::native == std::endian::little ? digits >> (8 * zeros) : digits << (8 * zeros);
    Store8(at, shown + 0x3030303030303030ull);
    return at + (8 - zeros);
}

}  // namespace number_text_detail

// Writes `value` in decimal at `at` (room for kDecimalRoom bytes); returns
// the end of what it wrote.
inline char* PutDecimal(char* at, std::uint64_t value) {
    using namespace number_text_detail;
    constexpr std::uint64_t kEight = 100000000;
    if (value < kEight)
        return PutShort(at, static_cast<std::uint32_t>(value));
    const std::uint64_t high = value / kEight;
    const auto low = static_cast<std::uint32_t>(value % kEight);
    if (high < kEight) {
        at = PutShort(at, static_cast<std::uint32_t>(high));
    } else {
        at = PutShort(at, static_cast<std::uint32_t>(high / kEight));
        Store8(at, EightDigits(static_cast<std::uint32_t>(high % kEight)) + 0x3030303030303030ull);
        at += 8;
    }
    Store8(at, EightDigits(low) + 0x3030303030303030ull);
    return at + 8;
}

inline char* PutDecimal(char* at, std::int64_t value) {
    if (value >= 0)
        return PutDecimal(at, static_cast<std::uint64_t>(value));
    *at = '-';
    // The magnitude of the smallest value does not fit in its own type.
    return PutDecimal(at + 1, std::uint64_t{0} - static_cast<std::uint64_t>(value));
}

inline char* PutDecimal(char* at, std::uint32_t value) {
    return PutDecimal(at, std::uint64_t{value});
}

// Writes the eight lowercase hexadecimal digits of `value` at `at`, leading
// zeros included.
inline void PutHex8(char* at, std::uint32_t value) {
    // One nibble to a byte, the last digit in the lowest byte.
    std::uint64_t x = value;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
    x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;
    if constexpr (std::endian::native == std::endian::little)
        x = __builtin_bswap64(x);  // the first digit first in memory
    // '0'..'9' for 0..9, 'a'..'f' for 10..15: 39 more where a nibble is 10 or above.
    const std::uint64_t letters = ((x + 0x0606060606060606ull) >> 4) & 0x0101010101010101ull;
    number_text_detail::Store8(at, x + 0x3030303030303030ull + letters * 39);
}

}  // namespace korimba::platform
