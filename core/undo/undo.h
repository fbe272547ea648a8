// Undo: moves the files of a folder's newest run not yet undone back to
// their old names, last move first, from the run's record (undo_record.h) in
// the folder's history (undo_history.h).
//
// Undo never replaces a file, and moves back only the files the run moved:
// a file whose identity (size, time, inode where stable) is not the recorded
// one is left alone, and so is a folder that is not the recorded one.
//
// An executed undo writes its progress beside the record as it goes (before
// and after each move), so an undo that is killed at any point finishes
// exactly when it is run again and never moves a file twice. A record is
// never deleted by undo: once every move is back it counts as undone, and
// the next undo takes the run before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/rename/run.h"
#include "core/undo/undo_history.h"
#include "core/undo/undo_record.h"

namespace korimba {

// What undo does with one move of the run, last move first.
// (The values are written into the undo's progress file: keep them.)
enum class UndoAction {
    MoveBack,     // the file was (or will be) given its old name again
    AlreadyBack,  // the old name holds the file (an earlier undo, say, brought it
                  // back): nothing to do, and counted as back
    Gone,         // no file has the new name any more (ENOENT), or a folder has it (EISDIR)
    NotTheFile,   // the file of that name is not the one the run renamed: left alone
    Fail,         // the file could not be looked at or moved back: `error` says why
                  // (EEXIST: the old name is taken); the move stays to be undone
};

struct UndoStep {
    std::string name;     // the name the run gave the file
    std::string oldName;  // the name it had before, and gets back
    UndoAction action;
    int error;                // errno for Gone and Fail, else 0
    bool unconfirmed;         // the run (or an earlier undo) ended before this move's result
                              // was written; the folder shows that it happened. A Fail with
                              // EEXIST then may be one file under both names: a move cut off
                              // between its link and its unlink where the folder cannot tell
    std::uint64_t group = 0;  // the group the run moved it with (0: none); see RecordedMove
};

enum class UndoEnding {
    Done,              // every step dealt with (see each step's action)
    NothingToUndo,     // no run of the folder is left to undo
    FolderNotEntered,  // the open folder could not be looked at: nothing happened
    RecordUnreadable,  // the newest run's record cannot be read: nothing happened
    NotTheFolder,      // the folder is not the one the run renamed in: nothing happened
    Cancelled,         // stopped on request between two moves (or the undo's progress
                       // could not be written): `steps` holds the moves dealt with; the
                       // next undo goes on with the rest
    FolderLost,        // the folder stopped answering (ENOTCONN, EIO, ENODEV): stopped at
                       // the first such failure, the last step; the run stays to be undone
};

// A run in a folder's history.
struct RecordedRun {
    std::string recordPath;
    RecordSummary summary;
    bool undone = false;           // every move it made is back
    bool undoStarted = false;      // an undo of it began (and may have been cut short)
    std::uint64_t undoFailed = 0;  // moves that the last finished undo could not move back
    std::uint64_t undoBack = 0;    // files back under their old names after that undo
};

struct UndoOutcome {
    UndoEnding ending = UndoEnding::NothingToUndo;
    int error = 0;                // errno for FolderNotEntered and RecordUnreadable
    std::string folderPath;       // absolute, "/" for the root
    RecordedRun run;              // the run undone (recordPath empty for NothingToUndo)
    std::vector<UndoStep> steps;  // last move of the run first
    int recordError = 0;          // errno where the undo's progress could not be written
                                  // (the undo then stops before its next move)

    std::size_t Count(UndoAction action) const;
    // The files moved back or found back already (MoveBack, AlreadyBack),
    // and the groups they were moved with.
    RunTally Back() const;
};

// The undo verbs take the folder open; front ends run a FolderJob
// (core/job.h), which opens it, takes its turn and lists it afresh after.

// The undo of the folder's newest run not yet undone: with `execute` false a
// preview against a simulated copy of the folder, which changes nothing; with
// `execute` true the files are moved back. With a `control`, each move is
// reported before it is dealt with, and a stop asked for ends the undo after
// the move in progress (Cancelled). The caller holds the folder's FolderLock.
UndoOutcome UndoLastRun(const platform::Directory& dir, bool execute, RunControl* control = nullptr,
                        const std::string& stateFolder = UndoStateFolder());

// The same as UndoLastRun(dir, false).
UndoOutcome PlanUndo(const platform::Directory& dir,
                     const std::string& stateFolder = UndoStateFolder());

// The recorded runs of a folder, newest first (runs that moved nothing left
// out).
std::vector<RecordedRun> RunHistory(const platform::Directory& dir,
                                    const std::string& stateFolder = UndoStateFolder());

// The run that undo would take now: the newest not yet undone (or a damaged
// one that stops undo); nullopt where the folder's history holds none.
std::optional<RecordedRun> RunToUndo(const platform::Directory& dir,
                                     const std::string& stateFolder = UndoStateFolder());

// How many files the moves of `run` renamed, and how many groups among
// them, as its record tells: from its end line where the run counted them
// there, else from its moves, where a file that moved more than once (a
// renumbering's cycles park one file under a temporary name first; a cycle
// that could not be finished moves its files back) counts once. Fails where
// the record cannot be read.
platform::Result<RunTally> TallyOf(const RecordedRun& run);

// True where the folder's history may hold a run to undo, judged from the
// first lines of its records and the last line of their undo progress only,
// without the folder's lock: cheap enough to decide whether a menu entry is
// offered. RunToUndo then tells for certain.
bool MayHaveRunToUndo(const std::string& folder,
                      const std::string& stateFolder = UndoStateFolder());

// A move begun and not confirmed (of a run, or of an undo) that was cut off
// between its two steps (link the new name, unlink the old one, where the
// folder cannot rename without replacing): one file under both names.
struct InterruptedMove {
    std::string from;
    std::string to;
    bool oneFile = false;   // one look shows both names as the one file
    bool finished = false;  // the old name was removed: the move is whole
    int error = 0;          // why the look or the removal failed (0: none, or the
                            // folder cannot show whether both names are the one file)
};

// The move begun and not confirmed of the run that undo would take next,
// where both its names are present; changes nothing (a preview asks it).
std::optional<InterruptedMove> LookAtInterruptedMove(
    const platform::Directory& dir, const std::string& stateFolder = UndoStateFolder());

// The same, finished where one look shows both its names to be the same
// file: the old name goes. Runs call it with the folder's lock held, before
// they list the folder.
std::optional<InterruptedMove> FinishInterruptedMove(
    const platform::Directory& dir, const std::string& stateFolder = UndoStateFolder());

// What a run (or its preview) makes of `move` in the folder's snapshot: a
// move to be finished has lost its old name; the two names of one that
// cannot be are passed over.
void MarkInterruptedMove(FolderSnapshot& snapshot, const std::optional<InterruptedMove>& move);

// A file that a renumbering cut off inside a cycle of names left under
// Korimba's temporary name (IsParkedName), and where the next run put it.
struct ParkedFile {
    std::string parked;    // the temporary name
    std::string oldName;   // its name before that renumbering
    std::string placedAt;  // its new name (the record names it) or its old name,
                           // whichever was free first; empty where both were taken
                           // and it stays parked
    int error = 0;         // why a move to a free name failed
};

// Brings the file parked by the folder's newest run, where that run was cut
// off, to where its record shows it belongs: its new name where the run had
// begun that move, else its old name, each only where free. Runs call it
// with the folder's lock held, before they list the folder. None where no
// file is parked.
std::optional<ParkedFile> BringBackParkedFile(const platform::Directory& dir,
                                              const std::string& stateFolder = UndoStateFolder());

// The temporary name of the file that BringBackParkedFile would bring back
// now; changes nothing.
std::optional<std::string> RecordedParkedName(const platform::Directory& dir,
                                              const std::string& stateFolder = UndoStateFolder());

// What dropping the newest record did.
struct ForgetOutcome {
    std::optional<RecordedRun> run;  // the newest record; none where the folder has none
    int error = 0;                   // errno where it could not be dropped
};

// Drops the folder's newest record (the way out of a damaged one). The
// caller holds the folder's FolderLock.
ForgetOutcome ForgetNewestRun(const platform::Directory& dir,
                              const std::string& stateFolder = UndoStateFolder());

// The history of an open folder.
FolderHistory HistoryOf(const platform::Directory& dir,
                        const std::string& stateFolder = UndoStateFolder());

}  // namespace korimba
