// Turning the working folder into rows of the file list.
#pragma once

#include <cstdint>
#include <string>

#include "core/file_list.h"

namespace korimba {

namespace platform {
class Directory;
}

// Creates the three columns: "File" (left, 150), "Size" (right, 80) and
// "Date" (left, 120).
void InsertListColumns(FileList& list);

// Appends one row per file of `folder` (subfolders and links to folders left
// out; hidden files listed). Returns 0, or the errno that kept the folder from
// being entered, in which case no row is added. The process's current
// directory is never changed.
int FillFileList(FileList& list, const std::string& folder);
int FillFileList(FileList& list, const platform::Directory& folder);

// Replaces all rows by the files of `folder`, ordered by date in the current
// direction. No row is selected afterwards. Returns as FillFileList.
int RefreshFileList(FileList& list, const std::string& folder);
int RefreshFileList(FileList& list, const platform::Directory& folder);

// The Size text: the size in decimal, digits only.
std::string SizeText(std::uint64_t size);

// `created` from a birth time in seconds since 1970: before 1970 it is -1,
// and such a file shows no date.
std::int64_t CreatedFromBirthTime(std::int64_t seconds);

// The Date text: local time as mm/dd/yy HH:MM:SS (17 characters, whatever the
// locale), or empty for a negative `created`.
std::string DateText(std::int64_t created);

}  // namespace korimba
