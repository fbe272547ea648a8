/*
 * Orders file rows by name, size or date, with ties settled by name and then by raw bytes.
 * SortByColumn hands the list two callbacks that must agree: the full comparison and a
 * three-number key. Where two keys differ, their order has to match the comparison's, so a change
 * to a tie-break or to the handling of direction belongs in both.
 */
#include "core/folder/ordering.h"

#include "platform/code_page.h"

namespace korimba {

namespace {

template <typename T>
int Order(T a, T b) {
    // Subtracting instead could wrap or overflow the int; 3 against 5 gives -1, 5 against 3 gives
    // 1.
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

int CompareFileEntries(const FileRow& a, const FileRow& b, int column, SortDirection direction) {
    const bool ascending = direction == SortDirection::Ascending;
    const FileRow& first = ascending ? a : b;
    const FileRow& second = ascending ? b : a;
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

int CompareListOrder(const FileRow& a, const FileRow& b, int column, SortDirection direction) {
    if (const int order = CompareFileEntries(a, b, column, direction); order != 0)
        return order;
    if (column != kColumnFile) {
        if (const int order = CompareFileEntries(a, b, kColumnFile, direction); order != 0)
            return order;
    }
    const bool ascending = direction == SortDirection::Ascending;
    // Taken from a and b unswapped, so the direction is applied to the sign below.
    const int bytes = a.name.compare(b.name);
    return ascending ? bytes : -bytes;
}

FileList::SortSummary SortKeyOf(const FileRow& entry, int column, SortDirection direction) {
    FileList::SortSummary key;
    const auto prefix = platform::CodePage::Process().CollationPrefix(entry.name);
    switch (column) {
        case kColumnFile:
            key = {prefix.first, prefix.second, 0};
            break;
        case kColumnSize:
            key = {entry.size, prefix.first, prefix.second};  // equal sizes: by name
            break;
        // A date of -1 becomes 0x7FFFFFFFFFFFFFFF and 0 becomes 0x8000000000000000, so negative
        // dates stay below the rest.
        case kColumnDate:
            // Signed to unsigned, keeping the order; equal dates: by name.
            key = {static_cast<std::uint64_t>(entry.created) ^ (std::uint64_t{1} << 63),
                   prefix.first, prefix.second};
            break;
        default:
            return key;
    }
    // Complementing reverses unsigned order: 2 < 5, but ~2 > ~5. All three parts flip because the
    // tie-breaks reverse too.
    if (direction != SortDirection::Ascending) {
        key.first = ~key.first;
        key.second = ~key.second;
        key.third = ~key.third;
    }
    return key;
}

void SortByColumn(FileList& list, int column, SortDirection direction) {
    list.Sort(
        [column, direction](const FileRow& a, const FileRow& b) {
            return CompareListOrder(a, b, column, direction);
        },
        [column, direction](const FileRow& entry) { return SortKeyOf(entry, column, direction); });
}

}  // namespace korimba
