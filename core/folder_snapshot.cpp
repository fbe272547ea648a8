/*
 * Builds and updates a table from names to file or folder, filled from a list of pairs or from one
 * pass over a directory. Absence is what stands for Missing, so Set turns that kind into a removal
 * rather than storing it.
 */
#include "core/folder_snapshot.h"

#include "platform/directory.h"

namespace korimba {

FolderSnapshot::FolderSnapshot(
    std::initializer_list<std::pair<std::string_view, EntryKind>> entries) {
    for (const auto& [name, kind] : entries)
        Set(name, kind);
}

FolderSnapshot FolderSnapshot::Take(const platform::Directory& dir) {
    using platform::Directory;
    FolderSnapshot snapshot;
    dir.ForEachName([&](std::string_view name, Directory::NameType type) {
        EntryKind kind = EntryKind::File;
        if (type == Directory::NameType::Directory) {
            kind = EntryKind::Directory;
        } else if (type == Directory::NameType::Link || type == Directory::NameType::Unknown) {
            // Only the pointer is passed on, so the name must end in a null character.
            switch (dir.StatusOf(name.data()).kind) {
                case Directory::Kind::Directory:
                    kind = EntryKind::Directory;
                    break;
                case Directory::Kind::Missing:
                    // Leaves the callback only: this name is skipped and the pass goes on.
                    return;  // gone already
                case Directory::Kind::File:
                    break;
            }
        }
        snapshot.Set(name, kind);
    });
    return snapshot;
}

void FolderSnapshot::Set(std::string_view name, EntryKind kind) {
    if (kind == EntryKind::Missing)
        names_.Remove(name);
    else
        names_.Set(name, kind);
}

void FolderSnapshot::Rename(std::string_view from, std::string_view to) {
    EntryKind kind = EntryKind::Missing;
    // Removing before setting keeps the entry when both names are the same.
    if (names_.Remove(from, &kind))
        names_.Set(to, kind);
}

}  // namespace korimba
