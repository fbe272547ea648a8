// What a folder holds, read once: every name and whether it is a file or a
// folder. The run decides each row against it and keeps it up to date with
// its own moves; the preview applies its moves to it alone.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/folder/file_list.h"
#include "core/folder/name_table.h"
#include "platform/directory.h"

namespace korimba {

// What a name in the folder is: the platform's kind of a file.
using EntryKind = platform::Directory::Kind;

// A row's file is found by its exact bytes. Whether a new name is taken
// follows the folder's own rule: byte for byte, or, in a folder that ignores
// case (exFAT, FAT, NTFS mounted with ignore_case), with case folded.
class FolderSnapshot {
  public:
    FolderSnapshot() = default;
    FolderSnapshot(std::initializer_list<std::pair<std::string_view, EntryKind>> entries);

    // One pass over the directory; only links and entries of unknown type
    // are looked at further (a link is judged by what it points to). Then
    // LearnCase. A directory that cannot be read to its end gives the names
    // read, and a snapshot that is not complete().
    static FolderSnapshot Take(const platform::Directory& dir);

    // False where the pass that filled the snapshot ended early on an error:
    // a name it does not hold may still be taken.
    bool complete() const { return complete_; }
    void MarkIncomplete() { complete_ = false; }

    // Finds out whether `dir`, whose names this snapshot holds, ignores case:
    // one of its names is looked up with the case of its letters swapped.
    void LearnCase(const platform::Directory& dir);
    // How many names with letters may be looked up to find that out.
    static constexpr std::size_t kProbes = 4;
    bool IgnoresCase() const { return ignoresCase_; }
    void SetIgnoresCase(bool ignoresCase);

    // Records `name` as `kind` (Missing removes it), with the inode number
    // the directory gave for it (0 where not known).
    void Set(std::string_view name, EntryKind kind, std::uint64_t inode = 0);
    EntryKind KindOf(std::string_view name) const {
        const Entry* entry = names_.Find(name);
        return entry ? entry->kind : EntryKind::Missing;
    }
    // The inode number of the entry `name` as the directory gave it (a move
    // of this run takes it along); 0 where not known.
    std::uint64_t InodeOf(std::string_view name) const {
        const Entry* entry = names_.Find(name);
        return entry ? entry->inode() : 0;
    }
    // Records that a move of `name` will be refused with `error` (a file
    // of another user in a folder with the sticky bit, an immutable file):
    // the preview predicts what the run will meet.
    void SetRefusal(std::string_view name, int error);
    int RefusalOf(std::string_view name) const {
        const Entry* entry = names_.Find(name);
        return entry ? entry->refusal : 0;
    }
    // Marks `name` as one the walkers pass over instead of moving (one of
    // two names of one file left by a move cut off half way).
    void PassOver(std::string_view name);
    // True where `name` is marked by PassOver: a look at a list that is
    // empty but after a cut-off move.
    bool PassedOver(std::string_view name) const {
        return !passedOver_.empty() &&
               std::find(passedOver_.begin(), passedOver_.end(), name) != passedOver_.end();
    }
    bool Contains(std::string_view name) const { return names_.Find(name) != nullptr; }
    // See NameTable::Prefetch and NameTable::PrefetchEntry.
    void Prefetch(std::string_view name) const { names_.Prefetch(name); }
    void PrefetchEntry(std::string_view name) const { names_.PrefetchEntry(name); }
    // True where a move of `from` to `to` finds its target taken: an entry
    // other than `from` has the name `to` (ignoring case where the folder
    // does). In a folder that heeds case, any entry `to` takes it.
    bool IsTaken(std::string_view to, std::string_view from) const;
    // The entry that `name` finds (ignoring case where the folder does),
    // spelt as the folder holds it, or nullopt where no entry has that name.
    std::optional<std::string_view> HeldName(std::string_view name) const;
    // `from` is gone and `to` is what `from` was (nothing where `from` was
    // not held).
    void Rename(std::string_view from, std::string_view to);
    // Makes room for `count` names held at once.
    void Reserve(std::size_t count) { names_.Reserve(count); }
    std::size_t size() const { return names_.size(); }

  private:
    void CountFolded(std::string_view name, int change);

    // 12 bytes, kept once a slot of the table: the inode in two halves, so
    // that nothing pads the entry to 16.
    struct Entry {
        Entry() = default;
        Entry(EntryKind kind, int refusal, std::uint64_t inode)
            : inodeLow(static_cast<std::uint32_t>(inode)),
              inodeHigh(static_cast<std::uint32_t>(inode >> 32)),
              kind(kind),
              refusal(static_cast<std::uint8_t>(refusal)) {}
        std::uint64_t inode() const { return std::uint64_t{inodeHigh} << 32 | inodeLow; }

        std::uint32_t inodeLow = 0;
        std::uint32_t inodeHigh = 0;
        EntryKind kind = EntryKind::Missing;
        std::uint8_t refusal = 0;  // errno (EPERM, EACCES, ...: all below 256)
    };
    static_assert(sizeof(Entry) == 12);
    NameTable<Entry> names_;
    void SetEntry(std::string_view name, const Entry& entry);
    // Names with letters, to look up with their case swapped.
    std::vector<std::string> probes_;
    // The names marked by PassOver (two at the most).
    std::vector<std::string> passedOver_;
    bool ignoresCase_ = false;
    bool complete_ = true;
    // Where the folder ignores case: how many names fold to each key, and
    // the spelling of one of them.
    struct Folded {
        std::uint32_t count = 0;
        std::string spelling;
    };
    NameTable<Folded> folded_;
};

// Whether the folder `dir` ignores case, found out as a snapshot finds it,
// from the names of `list`, a listing of it: for rows handed in from a list,
// before the folder is read again.
bool ListedFolderIgnoresCase(const platform::Directory& dir, const FileList& list);

}  // namespace korimba
