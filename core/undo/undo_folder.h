// The folder as undo sees it: the real one, and a simulated one for the
// preview, which changes nothing.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>

#include "core/undo/undo_record.h"
#include "platform/directory.h"
#include "platform/move.h"
#include "platform/result.h"

namespace korimba {

// True where one look shows `a` and `b` in `dir` as two names of one file:
// the same device and inode, two names or more each, the same size and
// times. Asked only of the two names of a move begun and not confirmed, on
// any file system where the move made a link (FUSE ones included); where
// the look cannot show it (a file system that gives each name an inode
// number of its own), it is never assumed, for removing a name of another
// file would lose it.
platform::Result<bool> SameFileUnderBoth(const platform::Directory& dir, const std::string& a,
                                         const std::string& b);

// Removes `a` where it and `b` name one file (see SameFileUnderBoth).
platform::Result<bool> RemoveNameOfSameFile(const platform::Directory& dir, const std::string& a,
                                            const std::string& b);

// The folder as undo sees it: what a name holds, and moves that never
// replace a file.
class UndoFolder {
  public:
    virtual ~UndoFolder() = default;
    // The identity of the file `name` names; ENOENT, EISDIR or another errno.
    virtual platform::Result<FileIdentity> Identity(const std::string& name) = 0;
    // Moves `from` to `to`, never replacing a file (EEXIST where `to` is taken).
    virtual platform::Result<void> Move(const std::string& from, const std::string& to) = 0;
    // Where one look shows `a` and `b` to be two names of one file, removes
    // `a`: true then. False where they are not, or the folder cannot tell.
    virtual platform::Result<bool> RemoveSecondName(const std::string& a, const std::string& b) = 0;
};

class RealUndoFolder final : public UndoFolder {
  public:
    RealUndoFolder(const platform::Directory& dir, bool inodesStable)
        : dir_(dir), inodesStable_(inodesStable), mover_(dir) {}
    platform::Result<FileIdentity> Identity(const std::string& name) override {
        return IdentityOfName(dir_, name, inodesStable_);
    }
    // The first move learns the folder's way to move, as a run's does.
    platform::Result<void> Move(const std::string& from, const std::string& to) override {
        return mover_.Move(from, to);
    }
    platform::Result<bool> RemoveSecondName(const std::string& a, const std::string& b) override {
        return RemoveNameOfSameFile(dir_, a, b);
    }

  private:
    const platform::Directory& dir_;
    bool inodesStable_;
    platform::NoReplaceMover mover_;
};

// The real folder with the moves of the preview laid over it in memory.
class SimulatedUndoFolder final : public UndoFolder {
  public:
    SimulatedUndoFolder(const platform::Directory& dir, bool inodesStable)
        : dir_(dir), inodesStable_(inodesStable), writable_(dir.IsWritable()) {}
    platform::Result<FileIdentity> Identity(const std::string& name) override;
    platform::Result<void> Move(const std::string& from, const std::string& to) override;
    platform::Result<bool> RemoveSecondName(const std::string& a, const std::string& b) override;

  private:
    const platform::Directory& dir_;
    bool inodesStable_;
    bool writable_;
    std::unordered_map<std::string, std::optional<std::string>> overlay_;
};

}  // namespace korimba
