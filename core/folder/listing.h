// Turning the working folder into rows of the file list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/folder/file_list.h"
#include "core/folder/folder_snapshot.h"
#include "core/folder/ordering.h"
#include "core/run_control.h"
#include "platform/result.h"

namespace korimba {

namespace platform {
class Directory;
}

// Creates the three columns: "File" (left, 150), "Size" (right, 80) and
// "Date" (left, 120).
void InsertListColumns(FileList& list);

// What a row holds of its file: the run records it for undo without looking
// at the file again where the folder shows that name still holds that inode.
struct KnownFile {
    std::uint64_t size;
    std::int64_t birthTime;  // seconds, as FileEntry's `created`
    std::int64_t modified;   // nanoseconds, as FileEntry holds it
    std::uint64_t inode;     // as FileEntry holds it: 0 where not known
    std::uint32_t birthNanoseconds;
};

// How many files a listing looks at at once where each look is a round trip
// across a network (sshfs, NFS, SMB: a NAS, a server). Measured with
// bench/lookups_bench.cpp: sshfs with 2 ms each way lists 300 files in 3.1 s
// one at a time, 0.43 s with 8 in flight; local disks, exfat-fuse and
// ntfs-3g gain nothing or lose.
inline constexpr std::size_t kLookupsInFlight = 8;
// kLookupsInFlight for a folder whose looks are round trips, else 1.
std::size_t LookupsInFlightFor(const platform::Directory& folder);

// How ListFolder lists.
struct ListOptions {
    // Ordered by date in this direction; nullopt: in the order the directory
    // gives the names.
    std::optional<SortDirection> byDate;
    // Receives every name of the folder, folders included, from the same
    // pass, with the refusals a preview can foresee: the run's view of the
    // folder then agrees with the list.
    FolderSnapshot* snapshot = nullptr;
    // The count of files looked at so far is reported as each one is, and a
    // stop asked for ends the listing with no rows at all (ECANCELED).
    RunControl* control = nullptr;
    // Files looked at at once: with more than one, every name is read first
    // and the looks go on side by side; 0 takes LookupsInFlightFor(folder).
    std::size_t lookupsInFlight = 0;
    // Receives the names of the files left out as parked (IsParkedName),
    // where given.
    std::vector<std::string>* parked = nullptr;
};

// The one way a folder becomes rows: replaces the rows of `list` by one row
// per file of `folder` (subfolders and links to folders left out; hidden
// files listed), each file looked at as it is now, none selected. Fails
// where the folder cannot be entered (no row), or read to its end, or a
// file looked at (the rows read so far stay). The process's current
// directory is never changed.
platform::Result<void> ListFolder(FileList& list, const platform::Directory& folder,
                                  const ListOptions& options = {});

// The Size text: the size in decimal, digits only.
std::string SizeText(std::uint64_t size);

// `created` from a birth time in seconds since 1970: before 1970 it is -1,
// and such a file shows no date.
std::int64_t CreatedFromBirthTime(std::int64_t seconds);

// The Date text: local time as mm/dd/yy HH:MM:SS (17 characters, whatever the
// locale), or empty for a negative `created`.
std::string DateText(std::int64_t created);

// Makes Date texts for many files in a row. Files of one folder are often
// made within minutes of each other, so it keeps the local calendar fields of
// the last quarter hour it converted, where no change of the offset from UTC
// falls inside it; a quarter hour holding one is converted second by second.
class DateFormatter {
  public:
    static constexpr std::size_t kLength = 17;
    // Writes the Date text to `out` (room for kLength bytes); returns its
    // length, kLength or 0.
    std::size_t Format(std::int64_t created, char* out);

  private:
    static constexpr std::int64_t kBlock = 15 * 60;
    static std::size_t FormatSlow(std::int64_t created, char* out);
    static void Write(const std::tm& local, char* out);

    std::int64_t block_ = -1;
    bool uniform_ = false;  // the block's local times follow from its start
    std::tm blockStart_{};
};

}  // namespace korimba
