/*
 * Puts a file list into the order the user chose, in either direction. SortListBy is the entry
 * point: the three column orders are passed on to SortByColumn and capture times to SortByTaken,
 * while the natural and modified orders hand the list comparators built here. Those comparators
 * settle ties down to the names' bytes, and the direction is applied to their final result, so
 * descending is the exact reverse of ascending, ties included.
 */
#include "core/folder/extra_orders.h"

#include <cstdint>

#include "core/folder/capture_time.h"
#include "core/folder/ordering.h"
#include "platform/code_page.h"

namespace korimba {
namespace {

bool IsDigit(std::string_view s, std::size_t pos) {
    return pos < s.size() && s[pos] >= '0' && s[pos] <= '9';
}

// Compares the runs of digits at `i` in `a` and `j` in `b` by value and
// moves both positions past them.
int CompareDigitRuns(std::string_view a, std::size_t& i, std::string_view b, std::size_t& j) {
    // Leading zeros go first, so the number of digits left tells the larger value without
    // converting, and a run of any length cannot overflow. "007" against "10" leaves "7" and "10":
    // one digit against two, so -1. A run of zeros alone leaves nothing and counts as 0.
    while (IsDigit(a, i) && a[i] == '0')
        ++i;
    while (IsDigit(b, j) && b[j] == '0')
        ++j;
    const std::size_t startA = i, startB = j;
    while (IsDigit(a, i))
        ++i;
    while (IsDigit(b, j))
        ++j;
    const std::string_view runA = a.substr(startA, i - startA);
    const std::string_view runB = b.substr(startB, j - startB);
    if (runA.size() != runB.size())
        return runA.size() < runB.size() ? -1 : 1;
    // With equally many digits, byte order is numeric order.
    const int order = runA.compare(runB);
    return (order > 0) - (order < 0);
}

int InDirection(int order, SortDirection direction) {
    return direction == SortDirection::Ascending ? order : -order;
}

int CompareModifiedEntries(const FileRow& a, const FileRow& b) {
    if (a.modified != b.modified)
        return a.modified < b.modified ? -1 : 1;
    const int order = platform::CodePage::Process().CompareNoCase(a.name, b.name);
    if (order != 0)
        return order;
    const int bytes = a.name.compare(b.name);
    return (bytes > 0) - (bytes < 0);
}

// The key must rank times just as CompareModifiedEntries does in the same direction. Flipping the
// top bit puts -1 (0x7FFF...) below 0 (0x8000...); complementing the key reverses the order for
// descending.
FileList::SortSummary ModifiedKey(const FileRow& entry, SortDirection direction) {
    // Signed to unsigned, keeping the order.
    FileList::SortSummary key{static_cast<std::uint64_t>(entry.modified) ^ (std::uint64_t{1} << 63),
                              0};
    if (direction != SortDirection::Ascending)
        key.first = ~key.first;
    return key;
}

}  // namespace

int CompareNatural(std::string_view a, std::string_view b) {
    const platform::CodePage& codePage = platform::CodePage::Process();
    std::size_t i = 0, j = 0;
    for (;;) {
        // Only digits on both sides compare as numbers; a digit facing anything else goes by
        // collation values.
        if (IsDigit(a, i) && IsDigit(b, j)) {
            if (const int order = CompareDigitRuns(a, i, b, j); order != 0)
                return order;
            continue;
        }
        const std::uint32_t va = codePage.NextCollationValue(a, i);
        const std::uint32_t vb = codePage.NextCollationValue(b, j);
        if (va != vb)
            return va < vb ? -1 : 1;
        if (va == 0)
            break;
    }
    // Names equal so far may still differ in case or leading zeros: "img01" and "img1" tie above,
    // and the byte comparison puts "img01" first.
    const int bytes = a.compare(b);
    return (bytes > 0) - (bytes < 0);
}

void SortListBy(FileList& list, SortOrder order, SortDirection direction,
                const CaptureTimes* taken) {
    switch (order) {
        case SortOrder::Taken:
            SortByTaken(list, taken ? *taken : CaptureTimes{}, direction);
            break;
        case SortOrder::Natural:
            list.Sort([direction](const FileRow& a, const FileRow& b) {
                return InDirection(CompareNatural(a.name, b.name), direction);
            });
            break;
        case SortOrder::Modified:
            list.Sort(
                [direction](const FileRow& a, const FileRow& b) {
                    return InDirection(CompareModifiedEntries(a, b), direction);
                },
                [direction](const FileRow& entry) { return ModifiedKey(entry, direction); });
            break;
        case SortOrder::Name:
        case SortOrder::Size:
        case SortOrder::Date:
            // The enumerators of these three orders must keep the values of SortByColumn's column
            // numbers.
            SortByColumn(list, static_cast<int>(order), direction);
            break;
    }
}

}  // namespace korimba
