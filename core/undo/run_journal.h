// The record of a run, written while the run goes: a MoveObserver that the
// run tells about each move, and that passes each call on to `next`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/rename/run.h"
#include "core/undo/undo_history.h"
#include "core/undo/undo_record.h"
#include "platform/durable_file.h"
#include "platform/result.h"

namespace korimba {

namespace platform {
class Directory;
}

class RunJournal final : public MoveObserver {
  public:
    RunJournal(const platform::Directory& folder, MoveObserver* next,
               std::string stateFolder = UndoStateFolder());
    ~RunJournal() override;
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    // Before the first move: starts the run's record in the folder's history,
    // with room set aside for `reserve` bytes of moves (MoveRoom for each).
    // Fails where the run cannot be recorded (no home, an unwritable state
    // folder, a full disk); the run then goes on unrecorded and the history
    // stays as it was. Tells `next` either way.
    platform::Result<void> Open(std::size_t reserve);

    // True once Open has been called (whether or not it could record).
    bool opened() const { return opened_; }

    void BeforeRun(int unrecorded) override;
    // Records the move with `listed`'s size, times and inode where given;
    // else looks at the file as it is now.
    void BeforeMove(const std::string& from, const std::string& to,
                    const KnownFile* listed) override;
    void AfterMove(const std::string& from, const std::string& to, int error) override;
    // The moves that follow are recorded with the group `group` (0: none).
    void MovesOfGroup(std::uint64_t group) override { group_ = group; }

    // Closes the record: writes how many moves the run made (and `tally`,
    // what they renamed, where the run tells), cuts the file to what was
    // written and syncs it, once (fdatasync). A run that moved nothing
    // leaves no record. Prunes the folder's history. Fails where some or all
    // of the run's moves were kept out of the record. Called by the
    // destructor where not called before.
    platform::Result<void> Close(const std::optional<RunTally>& tally = std::nullopt);

    // The record being written; empty where there is none.
    const std::string& recordPath() const { return recordPath_; }

  private:
    platform::Result<void> Append(std::string_view bytes);
    void Fail(const platform::Error& error);
    // What Close says: the first failure, where the run moved a file.
    platform::Result<void> Closed() const;

    const platform::Directory& folder_;
    MoveObserver* next_;
    FolderHistory history_;
    std::string stateFolder_;
    std::string recordPath_;
    bool inodesStable_ = false;
    bool opened_ = false;
    bool closed_ = false;
    platform::MappedFile file_;             // mapped while the record is written
    std::size_t moveLineLength_ = 0;        // of the move being made
    std::string line_;                      // the line being written, kept for its room
    std::uint64_t made_ = 0;                // moves that succeeded
    std::uint64_t group_ = 0;               // of the moves being made
    std::optional<platform::Error> error_;  // why the record lacks moves, or none
};

}  // namespace korimba
