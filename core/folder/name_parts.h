// The parts of a file name that the run, the capture-time reading and the
// grouping of companion files all go by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/code_page.h"

namespace korimba {

// The extension of a name: from its last dot to the end, the dot included;
// empty without a dot. The dot is found character by character.
inline std::string_view ExtensionOf(std::string_view name) {
    const std::size_t dot = platform::CodePage::Process().FindLast(name, '.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

// Korimba's own temporary name, under which a renumbering parks a file to
// break a cycle of names: the prefix, 16 lower-case hexadecimal digits, the
// suffix. Never a user's file: lists leave it out.
inline constexpr std::string_view kParkedPrefix = ".korimba-";
inline constexpr std::string_view kParkedSuffix = ".tmp";
inline constexpr std::size_t kParkedDigits = 16;

constexpr bool IsParkedName(std::string_view name) {
    if (name.size() != kParkedPrefix.size() + kParkedDigits + kParkedSuffix.size() ||
        !name.starts_with(kParkedPrefix) || !name.ends_with(kParkedSuffix))
        return false;
    for (const char c : name.substr(kParkedPrefix.size(), kParkedDigits)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// `c`, an ASCII capital letter, in lower case.
constexpr char AsciiLowerCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `text` is `lower` (a text in lower case) without regard to the
// case of its ASCII letters.
constexpr bool IsLowerCaseOf(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (AsciiLowerCase(text[i]) != lower[i])
            return false;
    }
    return true;
}

// A short text (an extension) with its ASCII letters in lower case, packed
// into one number, its bytes and its length, for comparing with many such
// texts at once: two texts pack alike only where they are equal without
// regard to case. A text longer than 7 bytes packs to 0, as the empty text
// does, and matches none of them.
constexpr std::uint64_t PackedLowerCase(std::string_view text) {
    const std::size_t size = text.size();
    if (size > 7)
        return 0;
    std::uint64_t packed = std::uint64_t{size} << 56;
    for (std::size_t i = 0; i < size; ++i)
        packed |= std::uint64_t{static_cast<unsigned char>(AsciiLowerCase(text[i]))} << (8 * i);
    return packed;
}

}  // namespace korimba
