// Undo: every executed run keeps a record of its moves, and the last run in a
// folder can be reversed from it.
//
// The record of a folder lives in the user's state folder
// ($XDG_STATE_HOME/korimba, by default ~/.local/state/korimba), never inside
// the folder itself: one file per folder, named by a hash of the folder's
// absolute path, with the path written inside so that the record is only
// ever applied to the folder it came from.
//
// Each move is written before it happens and its result right after, so a
// run that is killed part way leaves a record of every move it made; a move
// written but without its result is judged by what the folder holds.
//
// Undo moves files back, last move first, and never replaces a file: a file
// that has gone, or whose old name is taken, is reported and skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/run.h"

namespace korimba {

namespace platform {
class Directory;
}

// The folder that holds the records: $XDG_STATE_HOME/korimba where that is an
// absolute path, else $HOME/.local/state/korimba (the home folder of the user
// where HOME is not set). Empty where no home can be found.
std::string UndoStateFolder();

// One move of a run as the record holds it.
struct RecordedMove {
    std::string from;
    std::string to;
    std::optional<int> result;  // 0 or errno; none where the run ended before it was known

    bool operator==(const RecordedMove&) const = default;
};

// What the record of a folder holds.
struct RunRecord {
    std::string folder;               // the folder's absolute path
    std::int64_t time = 0;            // when the run began, seconds since 1970
    std::vector<RecordedMove> moves;  // in the order they happened
};

// The record's bytes to moves. A record cut short (a run that was killed
// while writing) yields the moves written in full before the cut. Nullopt
// where the bytes are no record at all.
std::optional<RunRecord> ParseRunRecord(std::string_view bytes);

// The bytes of a record: the exact inverse of ParseRunRecord. Names may hold
// any byte but NUL ('/' included, though no file name has one).
std::string FormatRunRecord(const RunRecord& record);

// Where the record of the folder `absolutePath` lives in `stateFolder`.
std::string RunRecordPath(const std::string& stateFolder, std::string_view absolutePath);

// Writes the record of one run as it happens: a MoveObserver that the run
// tells about each move, and that passes each call on to `next`.
//
// The record is started at the first move; the folder's previous record is
// kept aside until a move succeeds, so a run that moves nothing leaves the
// last undoable run in place. A record that cannot be written never stops the
// run: Finish tells why it could not be kept.
class RunRecorder final : public MoveObserver {
  public:
    RunRecorder(const platform::Directory& folder, MoveObserver* next,
                std::string stateFolder = UndoStateFolder());
    ~RunRecorder() override;
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;

    void BeforeMove(const std::string& from, const std::string& to) override;
    void AfterMove(const std::string& from, const std::string& to, int error) override;

    // Closes the record. Returns 0, or the errno that kept some or all of the
    // run's moves out of it. Called by the destructor where not called before.
    int Finish();

  private:
    class Journal;
    bool Start();

    const platform::Directory& folder_;
    MoveObserver* next_;
    std::string stateFolder_;
    std::string path_;  // the folder's record; empty until the first move
    std::unique_ptr<Journal> journal_;
    bool started_ = false;
    bool finished_ = false;
    bool keptPrevious_ = false;
    bool anyMoved_ = false;
    int error_ = 0;
};

// What undo does with one move of the run, last move first.
enum class UndoAction {
    MoveBack,     // the file was (or will be) given its old name again
    AlreadyBack,  // the old name holds a file and the new one nothing: nothing to do
    Gone,         // no file has the new name any more (or a folder has it): `error` says which
    Fail,         // moving it back failed: `error` says why (EEXIST: the old name is taken)
};

struct UndoStep {
    std::string name;     // the name the run gave the file
    std::string oldName;  // the name it had before, and gets back
    UndoAction action;
    int error;         // errno for Gone and Fail, else 0
    bool unconfirmed;  // the run ended before this move's result was written;
                       // the folder shows that it happened
};

enum class UndoEnding {
    Done,              // every step dealt with (see each step's action)
    NothingToUndo,     // the folder has no record, or its record moves nothing
    FolderNotEntered,  // the folder could not be opened: nothing happened
    RecordUnreadable,  // a record exists but cannot be read: nothing happened
    Cancelled,         // stopped on request between two moves: `steps` holds the moves
                       // dealt with; the record keeps the rest for the next undo
};

struct UndoOutcome {
    UndoEnding ending = UndoEnding::NothingToUndo;
    int error = 0;                // errno for FolderNotEntered and RecordUnreadable
    std::string folderPath;       // absolute, without a trailing '/'
    std::int64_t runTime = 0;     // when the undone run began
    std::vector<UndoStep> steps;  // last move of the run first
    int recordError = 0;          // errno where the record could not be removed or
                                  // rewritten after an executed undo

    std::size_t Count(UndoAction action) const;
};

// Reverses the moves of `record` through `view`, last move first. Moves of
// the run that failed are left out, and so is a move without a result that
// the folder shows never happened. With a `control`, each move is reported
// before it is dealt with, and a stop asked for ends the walk before the next
// one; `unreached` (where given) receives how many moves at the start of the
// record the walk did not reach (0 where it went through).
std::vector<UndoStep> WalkUndo(FolderView& view, const RunRecord& record,
                               RunControl* control = nullptr, std::size_t* unreached = nullptr);

// The undo of the folder's last run: with `execute` false a preview against a
// simulated copy of the folder, which changes nothing; with `execute` true
// the files are moved back. An executed undo removes the record where every
// move is back (or had gone); where some could not be moved back, the record
// keeps just those, so that undo can be tried again once their old names are
// free. An undo itself is never recorded and cannot be undone.
// `control` follows and stops the walk (Cancelled).
UndoOutcome UndoLastRun(const std::string& folder, bool execute,
                        const std::string& stateFolder = UndoStateFolder(),
                        RunControl* control = nullptr);

// The same as UndoLastRun(folder, false).
UndoOutcome PlanUndo(const std::string& folder, const std::string& stateFolder = UndoStateFolder());

// True where `folder` can be opened and a record of a run in it exists (it is
// only looked for, neither read nor checked against the folder's files).
bool HasUndoRecord(const std::string& folder, const std::string& stateFolder = UndoStateFolder());

}  // namespace korimba
