// The record behind one row of the file list.
#pragma once

#include <cstdint>
#include <string>

namespace korimba {

struct FileEntry {
    std::string name;      // the file's name, bytes exactly as the directory gives them
    std::int64_t created;  // birth time, seconds since 1970-01-01 UTC; -1 before 1970
    std::uint64_t size;    // bytes
    // Modification time, nanoseconds since 1970-01-01 UTC.
    std::int64_t modified = 0;
    // The file's inode where the listing looked at the file itself; 0 for a
    // link (its size and times are those of the file it leads to) or a name
    // whose type the folder did not tell.
    std::uint64_t inode = 0;
    // The birth time's part below the second (the modification time's where
    // the file system records no birth time).
    std::uint32_t birthNanoseconds = 0;
};

}  // namespace korimba
