#include "platform/case_fold.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "platform/directory.h"

namespace korimba::platform {
namespace {

struct FoldPair {
    std::uint32_t from;
    std::uint32_t to;
};

constexpr FoldPair kFolds[] = {
#include "platform/case_fold_table.inc"
};

// Decodes the valid UTF-8 sequence at `pos` into `cp` and returns its
// length, or 0 where the byte at `pos` does not start one.
std::size_t DecodeUtf8(std::string_view s, std::size_t pos, std::uint32_t& cp) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(pos);
    std::size_t length = 0;
    std::uint32_t min = 0;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (pos + length > s.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

std::uint32_t FoldCodePoint(std::uint32_t c) {
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    const auto it = std::lower_bound(std::begin(kFolds), std::end(kFolds), c,
                                     [](const FoldPair& p, std::uint32_t v) { return p.from < v; });
    return it != std::end(kFolds) && it->from == c ? it->to : c;
}

std::string FoldCase(std::string_view name) {
    std::string folded;
    folded.reserve(name.size());
    for (std::size_t pos = 0; pos < name.size();) {
        const unsigned char b = static_cast<unsigned char>(name[pos]);
        if (b < 0x80) {
            folded.push_back(static_cast<char>((b >= 'A' && b <= 'Z') ? b + 32 : b));
            ++pos;
            continue;
        }
        std::uint32_t cp = 0;
        const std::size_t length = DecodeUtf8(name, pos, cp);
        if (length == 0) {
            folded.push_back(name[pos]);
            ++pos;
            continue;
        }
        AppendUtf8(folded, FoldCodePoint(cp));
        pos += length;
    }
    return folded;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a == b)
        return true;
    return FoldCase(a) == FoldCase(b);
}

std::string SwapAsciiCase(std::string_view name) {
    std::string swapped(name);
    for (char& c : swapped) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
        else if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    }
    return swapped;
}

std::optional<bool> FindsWithCaseSwapped(const Directory& dir, std::string_view name) {
    const std::string swapped = SwapAsciiCase(name);
    if (swapped == name)
        return std::nullopt;
    struct stat st;
    if (fstatat(dir.fd(), swapped.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    if (errno == ENOENT)
        return false;
    return std::nullopt;
}

bool FileSystemIgnoresCase(const Directory& dir) {
    constexpr long kMsdos = 0x4d44;
    constexpr long kExfat = 0x2011BAB0;
    struct statfs fs;
    if (fstatfs(dir.fd(), &fs) != 0)
        return false;
    const long type = static_cast<long>(fs.f_type);
    return type == kMsdos || type == kExfat;
}

}  // namespace korimba::platform
