// What a folder holds, read once: every name and whether it is a file or a
// folder. The run decides each row against it and keeps it up to date with
// its own moves; the preview applies its moves to it alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korimba {

namespace platform {
class Directory;
}

// What a name in the folder is.
enum class EntryKind { Missing, File, Directory };

// Names match byte for byte. The names sit back to back in one buffer and
// are found through an open-addressing table, so a folder of 100,000 names
// costs two allocations, not 100,000.
class FolderSnapshot {
  public:
    FolderSnapshot() = default;
    FolderSnapshot(std::initializer_list<std::pair<std::string_view, EntryKind>> entries);

    // One pass over the directory; only links and entries of unknown type
    // are looked at further (a link is judged by what it points to).
    static FolderSnapshot Take(const platform::Directory& dir);

    // Records `name` as `kind` (Missing removes it).
    void Set(std::string_view name, EntryKind kind);
    EntryKind KindOf(std::string_view name) const;
    bool Contains(std::string_view name) const { return KindOf(name) != EntryKind::Missing; }
    // `from` is gone and `to` is what `from` was.
    void Rename(std::string_view from, std::string_view to);

    // Moves `from` (a name the snapshot holds) to `to` (a name it does not
    // hold); false, changing nothing, where either does not hold.
    bool MoveIfFree(std::string_view from, std::string_view to);

  private:
    // 12 bytes: the table of a large folder stays small in the cache.
    struct Slot {
        std::uint32_t offset = 0;  // into names_
        std::uint32_t hash = 0;
        std::uint16_t length = 0;
        EntryKind kind = EntryKind::Missing;  // Missing: removed, or never used
        bool used = false;                    // false: an empty slot
    };

    std::size_t Find(std::string_view name, std::uint32_t hash) const;
    void Grow();
    // Fills the empty slot `index` with `name`.
    void Occupy(std::size_t index, std::string_view name, std::uint32_t hash, EntryKind kind);

    std::string names_;
    std::vector<Slot> slots_;
    std::size_t used_ = 0;  // slots holding a name, removed ones included
};

}  // namespace korimba
