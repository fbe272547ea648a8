// Character stepping, lead-byte tests and case mapping for the byte strings
// that file names and settings values are kept in.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace korimba::platform {

class CodePage {
  public:
    enum class Kind {
        Utf8,        // the normal case on Linux; also chosen for the C/POSIX locale
        Cp932,       // Shift-JIS as Windows extends it
        SingleByte,  // any other locale charset: one byte, one character
    };

    explicit constexpr CodePage(Kind kind) : kind_(kind) {}

    // The code page of the process's locale (setlocale(LC_ALL, "") and
    // nl_langinfo(CODESET)). Decided once, the first time it is asked for.
    static const CodePage& Process() {
        static const CodePage page(ProcessKind());
        return page;
    }

    // Picks the kind for a charset name as nl_langinfo(CODESET) reports it.
    static Kind KindForCharset(std::string_view charset);

    constexpr Kind kind() const { return kind_; }

    // True where `byte` opens a double-byte character (CP932 only).
    bool IsLeadByte(unsigned char byte) const;

    // Length in bytes of the character that starts at `pos` (at least 1 while
    // pos < s.size()). A CP932 lead byte at the very end is one byte; an
    // invalid UTF-8 byte is a character of its own.
    std::size_t CharLength(std::string_view s, std::size_t pos) const;

    // Position of the last `c` (an ASCII byte) that stands on a character
    // boundary, or npos. The trail byte of a double-byte character is never
    // taken for `c`.
    std::size_t FindLast(std::string_view s, char c) const {
        // In UTF-8 no byte of a multibyte sequence is ASCII, and single-byte
        // pages have no trail bytes, so a plain search is exact.
        return kind_ == Kind::Cp932 ? FindLastByCharacter(s, c) : FindLastByte(s, c);
    }

    // Case-insensitive comparison of two names, character by character:
    // ASCII letters fold to lower case, double-byte and multibyte characters to
    // upper case, every single-byte character comes before every multibyte one.
    // Negative, zero or positive.
    int CompareNoCase(std::string_view a, std::string_view b) const;

    // The first sixteen characters of a name in CompareNoCase's order,
    // packed into two numbers (the first eight in `first`): where the
    // prefixes of two names differ, CompareNoCase orders the names as the
    // pairs; where they are equal, it must decide.
    struct Prefix {
        std::uint64_t first = 0;
        std::uint64_t second = 0;
    };
    Prefix CollationPrefix(std::string_view s) const;

    // The value a character takes in CompareNoCase; `pos` is moved past it.
    // The end of the string (or a CP932 lead byte followed by the end) is 0.
    std::uint32_t NextCollationValue(std::string_view s, std::size_t& pos) const;

    // True where the bytes are one or more complete, valid UTF-8 sequences
    // (an empty string is valid).
    static bool IsValidUtf8(std::string_view s);

  private:
    // The kind of the process's locale, set from the environment.
    static Kind ProcessKind();

    // FindLast stepping character by character from the start.
    std::size_t FindLastByCharacter(std::string_view s, char c) const;

    // The position of the last byte `c` in `s`, or npos: eight bytes at a
    // time from the end, so that a name's extension is mostly found at the
    // first look.
    static std::size_t FindLastByte(std::string_view s, char c) {
        std::size_t end = s.size();
        if constexpr (std::endian::native == std::endian::little) {
            constexpr std::uint64_t kEach = 0x0101010101010101ull;
            constexpr std::uint64_t kLow = 0x7F * kEach;
            for (; end >= 8; end -= 8) {
                std::uint64_t bytes;
                std::memcpy(&bytes, s.data() + end - 8, sizeof bytes);
                const std::uint64_t other = bytes ^ (static_cast<unsigned char>(c) * kEach);
                // The top bit of each byte of `other` that is 0, of no other.
                const std::uint64_t found = ~(((other & kLow) + kLow) | other | kLow);
                if (found != 0)
                    return end - 8 + static_cast<std::size_t>(63 - std::countl_zero(found)) / 8;
            }
        }
        while (end > 0) {
            if (s[--end] == c)
                return end;
        }
        return std::string_view::npos;
    }

    Kind kind_;
};

}  // namespace korimba::platform
