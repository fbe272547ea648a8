// What a folder holds, read once: every name and whether it is a file or a
// folder. The run decides each row against it and keeps it up to date with
// its own moves; the preview applies its moves to it alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/name_table.h"

namespace korimba {

namespace platform {
class Directory;
}

// What a name in the folder is.
enum class EntryKind { Missing, File, Directory };

// Names match byte for byte.
class FolderSnapshot {
  public:
    FolderSnapshot() = default;
    FolderSnapshot(std::initializer_list<std::pair<std::string_view, EntryKind>> entries);

    // One pass over the directory; only links and entries of unknown type
    // are looked at further (a link is judged by what it points to).
    static FolderSnapshot Take(const platform::Directory& dir);

    // Records `name` as `kind` (Missing removes it).
    void Set(std::string_view name, EntryKind kind);
    EntryKind KindOf(std::string_view name) const {
        const EntryKind* kind = names_.Find(name);
        return kind ? *kind : EntryKind::Missing;
    }
    bool Contains(std::string_view name) const { return names_.Find(name) != nullptr; }
    // The entry that `name` finds, spelt as the folder holds it, or nullopt
    // where no entry has that name.
    std::optional<std::string_view> HeldName(std::string_view name) const {
        return names_.HeldName(name);
    }
    // `from` is gone and `to` is what `from` was (nothing where `from` was
    // not held).
    void Rename(std::string_view from, std::string_view to);
    // Makes room for `count` names in all, removed ones included, at once.
    void Reserve(std::size_t count) { names_.Reserve(count); }
    std::size_t size() const { return names_.size(); }

  private:
    NameTable<EntryKind> names_;
};

}  // namespace korimba
