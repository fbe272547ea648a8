// Names compared the way file systems that ignore case compare them (exFAT,
// FAT, NTFS mounted with ignore_case, SMB shares): simple Unicode case
// folding, one character to one character, so é matches É and the
// full-width Ａ matches ａ. Bytes that are not valid UTF-8 match only
// themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korimba::platform {

// The code point `c` folds to (itself where folding leaves it alone).
std::uint32_t FoldCodePoint(std::uint32_t c);

// `name` with every character folded; bytes that are not valid UTF-8 are
// kept as they are.
std::string FoldCase(std::string_view name);

// True where `a` and `b` are the same name ignoring case.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

class Directory;

// `name` with its ASCII letters in the other case.
std::string SwapAsciiCase(std::string_view name);

// Looks up the entry `name` of `dir` with the case of its ASCII letters
// swapped: true where that finds a file (the folder ignores case), false
// where nothing answers to it, nullopt where the lookup says neither (no
// letters, no permission).
std::optional<bool> FindsWithCaseSwapped(const Directory& dir, std::string_view name);

// For a folder without a name to look up: true for file systems that always
// ignore case (FAT, exFAT in the kernel).
bool FileSystemIgnoresCase(const Directory& dir);

}  // namespace korimba::platform
