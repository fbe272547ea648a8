// Ordering the file list by one of its columns.
#pragma once

#include <cstdint>

#include "core/folder/file_entry.h"
#include "core/folder/file_list.h"

namespace korimba {

// Which way a sort goes; the front end that sorts says which.
enum class SortDirection { Ascending, Descending };

// Column numbers of the file list; a sort names one of them.
inline constexpr int kColumnFile = 0;
inline constexpr int kColumnSize = 1;
inline constexpr int kColumnDate = 2;

// The orders a list can be sorted in (SortListBy, core/folder/extra_orders.h):
// by one of the list's columns, whose numbers they keep, and three more
// for photo folders.
enum class SortOrder {
    Name = kColumnFile,  // the File column
    Size = kColumnSize,
    Date = kColumnDate,
    Natural = 3,   // names with their numbers compared by value
    Modified = 4,  // the modification time
    Taken = 5,     // the capture time the files record
};

// The list's comparison: names without regard to case in the process's code
// page, sizes and dates as numbers, in `direction`.
int CompareFileEntries(const FileRow& a, const FileRow& b, int column, SortDirection direction);

// The list's order: CompareFileEntries by `column`; rows equal there (same
// date, same size, same name apart from case) by their names with the File
// column's comparison, then by the names' bytes. Descending reverses the
// whole order. Two rows of one folder never compare equal, so the window,
// the run and the command line number equal rows the same way every time.
int CompareListOrder(const FileRow& a, const FileRow& b, int column, SortDirection direction);

// CompareListOrder in brief, for FileList::Sort: a number whose order is
// the comparison's wherever two numbers differ.
FileList::SortSummary SortKeyOf(const FileRow& entry, int column, SortDirection direction);

// A click on a column header: sorts by that column in `direction`, in the
// list's order. Not a toggle: the same column twice sorts the same way
// twice.
void SortByColumn(FileList& list, int column, SortDirection direction);

}  // namespace korimba
