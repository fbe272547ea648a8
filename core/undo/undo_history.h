// The runs recorded for undo, folder by folder.
//
// The records live in the user's state folder ($XDG_STATE_HOME/korimba, by
// default ~/.local/state/korimba), never inside the renamed folder: one
// folder per renamed folder, named by a hash of its absolute path, holding
//
//   <number>.run    the record of one run (see undo_record.h), numbered in
//                   the order the runs began;
//   <number>.undo   the progress of an undo of that run, written as it goes;
//   lock            locked (flock) by a run or an undo while it works, so
//                   that runs and undos of one user in one folder take turns.
//
// Records belong to the user and the machine: another user's runs keep
// records of their own and are not held back by this user's lock.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/rename/run.h"
#include "platform/durable_file.h"
#include "platform/unique_fd.h"

namespace korimba {

// The folder that holds every folder's records: <state home>/korimba; empty
// where the user has no home.
std::string UndoStateFolder();

// Runs kept per folder, and for how long.
inline constexpr std::size_t kRunsKept = 20;
inline constexpr std::int64_t kRunsKeptSeconds = 90 * 24 * 60 * 60;

// The history of one folder, named by the folder's absolute path ("/" for
// the root). Nothing is made on disk until a record or the lock is.
class FolderHistory {
  public:
    FolderHistory(std::string stateFolder, std::string_view folderPath);

    // The folder that holds this folder's records.
    const std::string& path() const { return path_; }

    // The records, newest first, by their paths.
    std::vector<std::string> Records() const;

    // A record just made: open for reading and writing, and where it is.
    struct NewRecordFile {
        platform::MappedFile file;  // no room set aside yet
        std::string path;
    };
    // Makes the folder's history folder where needed and a new, empty record
    // after the newest one.
    platform::Result<NewRecordFile> NewRecord() const;

    // Drops records beyond the last kRunsKept, and records older than
    // kRunsKeptSeconds before `now`, with their undo progress. A record that
    // cannot be dropped stays until a later run prunes again: nothing is
    // said.
    void Prune(std::time_t now) const;

    // Removes a record together with its undo progress (either may be gone
    // already).
    static platform::Result<void> RemoveRecord(const std::string& recordPath);

    // Where the progress of an undo of the record at `recordPath` is kept.
    static std::string ProgressPath(const std::string& recordPath);

  private:
    std::string path_;
};

// Holds the lock of a folder's history while it lives: a run or an undo in
// that folder. Another process of the same user that asks for the lock of
// the same folder waits until this one lets go.
class FolderLock {
  public:
    FolderLock() = default;

    enum class Wait { No, Yes };
    // Takes the lock of `history`'s folder (made where needed). With
    // Wait::Yes a lock held by another process is waited for: `waiting` is
    // called once first (say so to the user); the wait ends early with EINTR
    // once `stop` is set. Fails with EWOULDBLOCK where the lock is held and
    // Wait::No was given, or with another errno where no lock can be had
    // (then the caller goes on without one).
    platform::Result<void> Acquire(const FolderHistory& history, Wait wait,
                                   const std::function<void()>& waiting = {},
                                   const RunControl* stop = nullptr);
    bool held() const { return fd_.valid(); }

  private:
    platform::UniqueFd fd_;
};

}  // namespace korimba
