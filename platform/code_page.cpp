#include "platform/code_page.h"

#include <langinfo.h>

#include <algorithm>
#include <bit>
#include <clocale>
#include <cstring>
#include <string>

#include "platform/utf8.h"

namespace korimba::platform {
namespace {

std::string Lowered(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c != '-' && c != '_') {
            out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    return out;
}

constexpr std::uint32_t AsciiLower(unsigned char b) {
    return (b >= 'A' && b <= 'Z') ? b + ('a' - 'A') : b;
}

// Upper case of a CP932 double-byte character (first byte * 256 + second):
// full-width Latin, Greek and Cyrillic, the letters that have case there.
std::uint32_t Cp932Upper(std::uint32_t c) {
    if (c >= 0x8281 && c <= 0x829A)
        return c - 0x21;  // full-width a..z
    if (c >= 0x83BF && c <= 0x83D6)
        return c - 0x20;  // Greek alpha..omega
    if (c >= 0x8470 && c <= 0x847E)
        return c - 0x30;  // Cyrillic a..n
    if (c >= 0x8480 && c <= 0x8491)
        return c - 0x31;  // Cyrillic o..ya (0x847F unused)
    return c;
}

// Upper case of a Unicode code point beyond ASCII, for the scripts that file
// names commonly carry: Latin-1, Latin Extended-A, Greek, Cyrillic and the
// full-width Latin letters.
std::uint32_t UnicodeUpper(std::uint32_t c) {
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        const bool oddUpperRange = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F)
            return c;
        if (oddUpperRange)
            return (c % 2 == 0) ? c - 1 : c;
        return (c % 2 == 1) ? c - 1 : c;
    }
    if (c >= 0x3B1 && c <= 0x3C9)
        return c == 0x3C2 ? 0x3A3 : c - 0x20;
    if (c >= 0x3AC && c <= 0x3AF) {
        static constexpr std::uint32_t kTonos[] = {0x386, 0x388, 0x389, 0x38A};
        return kTonos[c - 0x3AC];
    }
    if (c >= 0x430 && c <= 0x44F)
        return c - 0x20;
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    if (c >= 0xFF41 && c <= 0xFF5A)
        return c - 0x20;
    return c;
}

// The number of leading bytes that `a` and `b` share, eight at a time.
std::size_t CommonPrefix(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= n; i += 8) {
            std::uint64_t x;
            std::uint64_t y;
            std::memcpy(&x, a.data() + i, 8);
            std::memcpy(&y, b.data() + i, 8);
            if (x != y)
                return i + static_cast<std::size_t>(std::countr_zero(x ^ y)) / 8;
        }
    }
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

}  // namespace

CodePage::Kind CodePage::ProcessKind() {
    std::setlocale(LC_ALL, "");
    return KindForCharset(nl_langinfo(CODESET));
}

CodePage::Kind CodePage::KindForCharset(std::string_view charset) {
    const std::string name = Lowered(charset);
    if (name == "utf8" || name == "ansix3.41968" || name == "ascii" || name.empty()) {
        return Kind::Utf8;  // the C/POSIX locale counts as UTF-8
    }
    if (name == "sjis" || name == "shiftjis" || name == "cp932" || name == "windows31j" ||
        name == "mskanji") {
        return Kind::Cp932;
    }
    return Kind::SingleByte;
}

bool CodePage::IsLeadByte(unsigned char byte) const {
    return kind_ == Kind::Cp932 &&
           ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC));
}

std::size_t CodePage::CharLength(std::string_view s, std::size_t pos) const {
    const auto b = static_cast<unsigned char>(s[pos]);
    if (b < 0x80)
        return 1;
    switch (kind_) {
        case Kind::Cp932:
            return (IsLeadByte(b) && pos + 1 < s.size() && s[pos + 1] != '\0') ? 2 : 1;
        case Kind::Utf8: {
            std::uint32_t cp;
            const std::size_t len = DecodeUtf8(s, pos, cp);
            return len == 0 ? 1 : len;
        }
        case Kind::SingleByte:
            break;
    }
    return 1;
}

std::size_t CodePage::FindLastByCharacter(std::string_view s, char c) const {
    std::size_t found = std::string_view::npos;
    for (std::size_t pos = 0; pos < s.size(); pos += CharLength(s, pos)) {
        if (s[pos] == c)
            found = pos;
    }
    return found;
}

std::uint32_t CodePage::NextCollationValue(std::string_view s, std::size_t& pos) const {
    if (pos >= s.size())
        return 0;
    const auto b = static_cast<unsigned char>(s[pos]);
    if (b < 0x80 || kind_ == Kind::SingleByte) {
        ++pos;
        return AsciiLower(b);
    }
    if (kind_ == Kind::Cp932) {
        if (!IsLeadByte(b)) {
            ++pos;
            return b;  // half-width katakana and other single bytes
        }
        if (pos + 1 >= s.size() || s[pos + 1] == '\0') {
            pos = s.size();
            return 0;  // a lead byte with nothing after it ends the name
        }
        const auto trail = static_cast<unsigned char>(s[pos + 1]);
        pos += 2;
        return Cp932Upper(b * 256u + trail);
    }
    std::uint32_t cp;
    const std::size_t len = DecodeUtf8(s, pos, cp);
    if (len == 0) {
        ++pos;
        return b;  // an invalid byte is a single-byte character
    }
    pos += len;
    // Every multibyte character comes after every single-byte one.
    return 0x100 + UnicodeUpper(cp);
}

int CodePage::CompareNoCase(std::string_view a, std::string_view b) const {
    std::size_t i = 0;
    if (kind_ != Kind::Cp932) {
        // Identical leading bytes are identical characters; start comparing
        // at the last character boundary before the first difference. An
        // ASCII byte always ends a character in UTF-8 and single-byte pages.
        i = CommonPrefix(a, b);
        while (i > 0 && static_cast<unsigned char>(a[i - 1]) >= 0x80)
            --i;
    }
    std::size_t j = i;
    for (;;) {
        // Fast path: plain ASCII on both sides.
        while (i < a.size() && j < b.size()) {
            const auto ca = static_cast<unsigned char>(a[i]);
            const auto cb = static_cast<unsigned char>(b[j]);
            if ((ca | cb) >= 0x80 || ca == 0 || cb == 0)
                break;
            const std::uint32_t la = AsciiLower(ca);
            const std::uint32_t lb = AsciiLower(cb);
            if (la != lb)
                return la < lb ? -1 : 1;
            ++i, ++j;
        }
        const std::uint32_t va = NextCollationValue(a, i);
        const std::uint32_t vb = NextCollationValue(b, j);
        if (va != vb)
            return va < vb ? -1 : 1;
        if (va == 0)
            return 0;
    }
}

namespace {

// Eight bytes of `s` from `pos` as a word whose most significant byte is the
// first, with zeros past the end.
std::uint64_t BigEndianWord(std::string_view s, std::size_t pos) {
    unsigned char bytes[8] = {};
    if (pos < s.size())
        std::memcpy(bytes, s.data() + pos, std::min<std::size_t>(8, s.size() - pos));
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return std::endian::native == std::endian::little ? __builtin_bswap64(word) : word;
}

// Each byte of `word` (all below 0x80) in lower case, eight at once: a byte
// from 'A' (0x41) to 'Z' (0x5A) gains 0x20.
std::uint64_t AsciiLowerWord(std::uint64_t word) {
    constexpr std::uint64_t kHigh = 0x8080808080808080u;
    const std::uint64_t atLeastA = word + 0x3F3F3F3F3F3F3F3Fu;  // high bit: byte >= 'A'
    const std::uint64_t pastZ = word + 0x2525252525252525u;     // high bit: byte > 'Z'
    return word | ((atLeastA & ~pastZ & kHigh) >> 2);
}

}  // namespace

CodePage::Prefix CodePage::CollationPrefix(std::string_view s) const {
    // One byte per character: an ASCII character's own value, 0 past the
    // end, and 0xFF for the first character beyond ASCII (every such value
    // is larger than every ASCII one), after which CompareNoCase decides.
    // Where the first sixteen bytes are ASCII without a NUL (nearly every
    // name), those are the characters: eight at a time.
    const std::uint64_t first = BigEndianWord(s, 0);
    const std::uint64_t second = BigEndianWord(s, 8);
    const std::size_t head = std::min<std::size_t>(s.size(), 16);
    if (((first | second) & 0x8080808080808080u) == 0 &&
        (head == 0 || std::memchr(s.data(), '\0', head) == nullptr))
        return Prefix{AsciiLowerWord(first), AsciiLowerWord(second)};
    std::uint64_t words[2] = {0, 0};
    std::size_t pos = 0;
    for (int slot = 0; slot < 16; ++slot) {
        const std::uint32_t value = NextCollationValue(s, pos);
        const std::uint64_t byte = value < 0x80 ? value : 0xFF;
        words[slot / 8] |= byte << (8 * (7 - slot % 8));
        if (value == 0 || value >= 0x80)
            break;
    }
    return Prefix{words[0], words[1]};
}

bool CodePage::IsValidUtf8(std::string_view s) {
    for (std::size_t pos = 0; pos < s.size();) {
        if (static_cast<unsigned char>(s[pos]) < 0x80) {
            ++pos;
            continue;
        }
        std::uint32_t cp;
        const std::size_t len = DecodeUtf8(s, pos, cp);
        if (len == 0)
            return false;
        pos += len;
    }
    return true;
}

}  // namespace korimba::platform
