// Renaming a file inside a directory without ever replacing another file.
#pragma once

#include <functional>
#include <string>

#include "platform/result.h"

namespace korimba::platform {

class Directory;

// The ways a folder offers to rename without replacing, best first.
enum class MoveWay {
    Unknown,          // not yet learnt: no move has told
    RenameNoReplace,  // renameat2 with RENAME_NOREPLACE: one atomic step
    LinkUnlink,       // the flag is refused (FUSE, NFS): link the new name, unlink the old
    CheckThenRename,  // no hard links either (exFAT, FAT, many FUSE mounts)
};

// Renames files in one folder, never replacing an existing file: where the
// target exists the move fails with EEXIST. The first move that gets an answer
// from the file system learns which way the folder takes, and every later
// move goes straight that way, so a run costs one system call per file
// where the folder allows it. Nothing is ever created in the folder to find
// out.
//
// A rename that changes only the case of a name may meet its own file as the
// target on a file system that ignores case. Inode numbers cannot tell that
// apart from another file (FUSE file systems make them up per spelling), so
// the names decide: the rename goes ahead exactly when no other entry of the
// folder has the new name ignoring case.
class NoReplaceMover {
  public:
    // True where an entry of the folder other than `from` has the name `to`
    // ignoring case. Without one, the mover reads the folder to find out.
    using OtherEntryNamed = std::function<bool(const std::string& to, const std::string& from)>;

    explicit NoReplaceMover(const Directory& dir, OtherEntryNamed otherEntryNamed = nullptr)
        : dir_(dir), otherEntryNamed_(std::move(otherEntryNamed)) {}

    // Renames `from` to `to`, or says which call refused and why.
    Result<void> Move(const std::string& from, const std::string& to);

    MoveWay way() const { return way_; }

  private:
    Result<void> TryRenameNoReplace(const std::string& from, const std::string& to);
    Result<void> TryLink(const std::string& from, const std::string& to);
    Result<void> CheckThenRename(const std::string& from, const std::string& to);
    // `refused`: the EEXIST that the move met.
    Result<void> CaseOnlyRename(const std::string& from, const std::string& to,
                                const Error& refused);

    const Directory& dir_;
    OtherEntryNamed otherEntryNamed_;
    MoveWay way_ = MoveWay::Unknown;
};

// One move on its own (tests): the same rules, learnt afresh.
Result<void> MoveNoReplace(const Directory& dir, const std::string& from, const std::string& to);

// True where the names differ only in the case of their letters.
bool IsCaseOnlyRename(const std::string& from, const std::string& to);

// True where an entry of `dir` other than `from` has the name `to` ignoring
// case (one pass over the folder). Fails where the folder cannot be read to
// its end: the entry not read might be the one.
Result<bool> FolderHasOtherEntryNamed(const Directory& dir, const std::string& to,
                                      const std::string& from);

}  // namespace korimba::platform
