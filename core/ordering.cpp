/*
 * Orders file rows by name, size or creation time, in either direction. SortByColumn gives the
 * list both a comparison and a summary key for each row; both read sortDirection, so it must be
 * set before the sort and stay unchanged until it ends.
 */
#include "core/ordering.h"

#include "core/control_ids.h"
#include "platform/code_page.h"

namespace korimba {

int sortDirection = 0;

namespace {

template <typename T>
int Order(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

int CompareFileEntries(const FileEntry& a, const FileEntry& b, int column) {
    // Any value but IDC_ASCENDING swaps the operands; equal rows still give 0.
    const bool ascending = sortDirection == IDC_ASCENDING;
    const FileEntry& first = ascending ? a : b;
    const FileEntry& second = ascending ? b : a;
    switch (column) {
        case kColumnFile:
            return platform::CodePage::Process().CompareNoCase(first.name, second.name);
        case kColumnSize:
            return Order(first.size, second.size);
        case kColumnDate:
            return Order(first.created, second.created);
        default:
            return 0;
    }
}

FileList::SortSummary SortKeyOf(const FileEntry& entry, int column) {
    FileList::SortSummary key;
    switch (column) {
        case kColumnFile: {
            const auto prefix = platform::CodePage::Process().CollationPrefix(entry.name);
            key = {prefix.first, prefix.second};
            break;
        }
        case kColumnSize:
            key.first = entry.size;
            break;
        // A created of -1 becomes 0x7FFFFFFFFFFFFFFF, just below the 0x8000000000000000 that 0
        // becomes.
        case kColumnDate:
            // Signed to unsigned, keeping the order.
            key.first = static_cast<std::uint64_t>(entry.created) ^ (std::uint64_t{1} << 63);
            break;
        default:
            return key;
    }
    // The complement reverses unsigned order: of sizes 5 and 9, ~9 is the smaller, matching the
    // swapped operands in CompareFileEntries.
    if (sortDirection != IDC_ASCENDING) {
        key.first = ~key.first;
        key.second = ~key.second;
    }
    return key;
}

void SortByColumn(FileList& list, int column) {
    list.Sort(CompareFileEntries, column, SortKeyOf);
}

}  // namespace korimba
