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

void SortByColumn(FileList& list, int column) {
    list.Sort(CompareFileEntries, column);
}

}  // namespace korimba
