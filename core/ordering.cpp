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

std::uint64_t SortKeyOf(const FileEntry& entry, int column) {
    std::uint64_t key = 0;
    switch (column) {
        case kColumnFile:
            key = platform::CodePage::Process().CollationPrefix(entry.name);
            break;
        case kColumnSize:
            key = entry.size;
            break;
        case kColumnDate:
            // Signed to unsigned, keeping the order.
            key = static_cast<std::uint64_t>(entry.created) ^ (std::uint64_t{1} << 63);
            break;
        default:
            return 0;
    }
    return sortDirection == IDC_ASCENDING ? key : ~key;
}

void SortByColumn(FileList& list, int column) {
    list.Sort(CompareFileEntries, column, SortKeyOf);
}

}  // namespace korimba
