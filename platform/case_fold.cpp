/*
 * Folds names so that spellings differing only in case compare equal, and finds out whether a
 * folder ignores case. Folding goes code point by code point through one constant table, with
 * ASCII handled apart. A folder is judged in two independent ways: by looking up a name with its
 * case swapped, or by its file system type.
 */
#include "platform/case_fold.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "platform/directory.h"
#include "platform/utf8.h"

namespace korimba::platform {
namespace {

struct FoldPair {
    std::uint32_t from;
    std::uint32_t to;
};

constexpr FoldPair kFolds[] = {
#include "platform/case_fold_table.inc"
};

}  // namespace

std::uint32_t FoldCodePoint(std::uint32_t c) {
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    // The binary search needs the table sorted by `from`. For a code point without an entry it
    // stops at the next larger one or the end, hence both tests below.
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
        // Where nothing decodes, one byte is copied as it is, so the loop still advances and the
        // byte still counts in comparisons.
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
    // A name without ASCII letters, such as "123", swaps to itself, so finding it would tell
    // nothing about case.
    if (swapped == name)
        return std::nullopt;
    struct stat st;
    // Links are not followed, so a dangling one still counts as found.
    if (fstatat(dir.fd(), swapped.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    if (errno == ENOENT)
        return false;
    // Other errors, such as EACCES, leave the question open.
    return std::nullopt;
}

bool FileSystemIgnoresCase(const Directory& dir) {
    constexpr long kMsdos = 0x4d44;
    constexpr long kExfat = 0x2011BAB0;
    struct statfs fs;
    // Unknown counts as heeding case: a case-only rename is then refused as
    // taken, and a name taken ignoring case is refused by the move itself.
    if (fstatfs(dir.fd(), &fs) != 0)
        return false;
    const long type = static_cast<long>(fs.f_type);
    return type == kMsdos || type == kExfat;
}

}  // namespace korimba::platform
