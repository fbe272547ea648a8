// A file as a row of the file list records it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korimba {

// What a row holds of its file: its name and a few fixed fields. The list
// hands it out with `name` a view of the list's own copy of the bytes, valid
// while the list keeps the row.
struct FileRow {
    std::string_view name;  // bytes exactly as the directory gives them
    std::int64_t created;   // birth time, seconds since 1970-01-01 UTC; -1 before 1970
    std::uint64_t size;     // bytes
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

// The same with a name of its own: a file to make a row from where nothing
// else holds the name (tests, benchmarks).
struct FileEntry {
    std::string name;
    std::int64_t created;
    std::uint64_t size;
    std::int64_t modified = 0;
    std::uint64_t inode = 0;
    std::uint32_t birthNanoseconds = 0;

    operator FileRow() const { return {name, created, size, modified, inode, birthNanoseconds}; }
};

}  // namespace korimba
