// The parts of a file name that the run, the capture-time reading and the
// grouping of companion files all go by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korimba {

// The extension of a name: from its last dot to the end, the dot included;
// empty without a dot. The dot is found character by character.
std::string_view ExtensionOf(std::string_view name);

// A short text (an extension, a system file's name) with its ASCII letters
// in lower case, for comparing with lists of such texts without regard to
// case; a longer text (or one with a NUL) stays empty, matching none of them.
class ShortLowerCase {
  public:
    static constexpr std::size_t kMaxBytes = 16;
    explicit ShortLowerCase(std::string_view text);
    std::string_view view() const { return {bytes_, size_}; }
    bool operator==(std::string_view lower) const { return view() == lower; }
    // The text packed into one number (Packed below), for comparing with
    // many short texts at once: 0 where it is longer than 7 bytes.
    std::uint64_t packed() const { return packed_; }

  private:
    char bytes_[kMaxBytes] = {};
    std::size_t size_ = 0;
    std::uint64_t packed_ = 0;
};

// `lower` (at most 7 bytes, in lower case) packed into one number: its
// bytes and its length. Two texts pack alike only where they are equal.
constexpr std::uint64_t Packed(std::string_view lower) {
    std::uint64_t value = std::uint64_t{lower.size()} << 56;
    for (std::size_t i = 0; i < lower.size() && i < 7; ++i)
        value |= std::uint64_t{static_cast<unsigned char>(lower[i])} << (8 * i);
    return lower.size() > 7 ? 0 : value;
}

}  // namespace korimba
