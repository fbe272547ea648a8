// What a folder's history holds: its runs, the one undo would take, a move
// cut off half way, and the dropping of a damaged record.
#include <unordered_set>
#include <vector>

#include "core/folder/name_parts.h"
#include "core/undo/undo.h"
#include "core/undo/undo_folder.h"
#include "core/undo/undo_progress.h"
#include "core/undo/undo_runs.h"
#include "platform/directory.h"
#include "platform/move.h"

namespace korimba {

FolderHistory HistoryOf(const platform::Directory& dir, const std::string& stateFolder) {
    return FolderHistory(stateFolder, FolderKey(dir));
}

std::vector<RecordedRun> RunHistory(const platform::Directory& dir,
                                    const std::string& stateFolder) {
    std::vector<RecordedRun> runs;
    const std::string key = FolderKey(dir);
    ForEachRecord(FolderHistory(stateFolder, key), key,
                  [&](const RecordedRun& run, const RecordView*) {
                      runs.push_back(run);
                      return true;
                  });
    return runs;
}

std::optional<RecordedRun> RunToUndo(const platform::Directory& dir,
                                     const std::string& stateFolder) {
    const std::string key = FolderKey(dir);
    std::optional<RecordedRun> found;
    ForEachRecord(FolderHistory(stateFolder, key), key,
                  [&](const RecordedRun& run, const RecordView*) {
                      if (run.undone)
                          return true;
                      found = run;
                      return false;
                  });
    return found;
}

platform::Result<RunTally> TallyOf(const RecordedRun& run) {
    if (run.summary.tally)
        return *run.summary.tally;
    platform::Result<RecordFile> file = RecordFile::Open(run.recordPath);
    if (!file)
        return file.error();
    const RecordView view(*file);
    // Read last first: a move whose new name a later move starts from gave
    // the file a name it left again, so that file is counted at its later
    // move only. No file is ever replaced, so the name a move gives is that
    // file's until a move takes it away.
    std::unordered_set<std::string> movedOnFrom;
    std::unordered_set<std::uint64_t> groups;
    RunTally tally;
    const platform::Result<void> read = view.ForEachLastFirst([&](const RecordedMove& move) {
        if (move.result != std::optional<int>(0))
            return true;  // not made, or not known to be
        if (!movedOnFrom.contains(move.to)) {
            ++tally.files;
            if (move.group != 0)
                groups.insert(move.group);
        }
        movedOnFrom.insert(move.from);
        return true;
    });
    if (!read)
        return read.error();
    tally.groups = groups.size();
    return tally;
}

namespace {

// The last line of the progress of an undo of the record at `recordPath`:
// empty where no undo of it began; an error where it cannot be read.
platform::Result<std::string> LastProgressLine(const std::string& recordPath) {
    platform::Result<RecordFile> progress =
        RecordFile::Open(FolderHistory::ProgressPath(recordPath));
    if (!progress) {
        if (progress.error().code() == ENOENT)
            return std::string();
        return progress.error();
    }
    constexpr std::size_t kTail = 64;
    const std::uint64_t size = progress->size();
    const std::uint64_t from = size > kTail ? size - kTail : 0;
    const platform::Result<std::string_view> tail = progress->At(from, kTail);
    if (!tail)
        return tail.error();
    std::string_view last = *tail;
    if (!last.empty() && last.back() == '\n')
        last.remove_suffix(1);
    last = last.substr(last.rfind('\n') == std::string_view::npos ? 0 : last.rfind('\n') + 1);
    return std::string(last);
}

}  // namespace

bool MayHaveRunToUndo(const std::string& folder, const std::string& stateFolder) {
    const platform::Result<platform::Directory> dir = platform::Directory::Open(folder);
    if (!dir)
        return false;
    const std::string key = FolderKey(*dir);
    for (const std::string& path : FolderHistory(stateFolder, key).Records()) {
        platform::Result<RecordFile> file = RecordFile::Open(path);
        if (!file)
            return true;  // undo says what is wrong with it
        const RecordHead head = ReadRecordHead(*file);
        if (!head.readable)
            return true;
        if (head.folderPath != key || !head.hasMove)
            continue;
        // Undone where the last line of its undo's progress ends a pass
        // that left nothing behind.
        const platform::Result<std::string> last = LastProgressLine(path);
        if (!last || !last->starts_with("done 0"))
            return true;
        if (last->size() > 6 && (*last)[6] != ' ')
            return true;  // "done 01...": not a pass without failures
    }
    return false;
}

namespace {

// True where the newest record of the folder `key` that ForEachRecord would
// visit was closed by its run, so that it holds no move cut off half way:
// every run asks before it starts, and this answers from the records' first
// and last bytes, not from all their moves. False where it cannot tell.
// Records passed over here are ones ForEachRecord passes over, or stops at
// without a cut move: either way no move of theirs is finished.
bool NewestRecordClosed(const FolderHistory& history, const std::string& key) {
    for (const std::string& path : history.Records()) {
        platform::Result<RecordFile> file = RecordFile::Open(path);
        if (!file)
            return false;
        const RecordTail tail = ReadRecordTail(*file);
        if (!tail.head.readable)
            return false;
        if (tail.head.folderPath != key || !tail.head.hasMove)
            continue;
        return tail.closed;
    }
    return true;
}

}  // namespace

namespace {

// True where an undo of a run of the folder was cut short: the last line
// of its progress does not end a pass. Read from the progress files' last
// bytes only.
bool AnUndoPassOpen(const FolderHistory& history) {
    for (const std::string& path : history.Records()) {
        const platform::Result<std::string> last = LastProgressLine(path);
        if (!last || (!last->empty() && !last->starts_with("done")))
            return true;
    }
    return false;
}

// The move begun and not confirmed of the run undo would take next: by an
// undo of it (from the name the run gave back to its old one), else by the
// run itself where it was cut off.
struct Pending {
    RecordedMove move;
    bool inodesStable = false;  // as the run's record says of the folder
};
std::optional<Pending> PendingMove(const platform::Directory& dir, const std::string& stateFolder) {
    const std::string key = FolderKey(dir);
    const FolderHistory history(stateFolder, key);
    // Read whole only where the records' ends leave a move open: a newest
    // record that its run did not close, or an undo cut short.
    if (NewestRecordClosed(history, key) && !AnUndoPassOpen(history))
        return std::nullopt;
    std::optional<Pending> pending;
    ForEachRecord(history, key, [&](const RecordedRun& run, const RecordView* view) {
        if (view == nullptr || run.summary.state == RecordState::Damaged)
            return false;
        if (run.undone)
            return true;
        const Progress progress = ProgressOf(run.recordPath, view->summary());
        if (progress.passOpen && progress.begun) {
            (void)view->ForEachLastFirst([&](const RecordedMove& move) {
                if (move.index != *progress.begun)
                    return true;
                pending =
                    Pending{RecordedMove{move.index, move.to, move.from, move.file, {}, move.group},
                            run.summary.folder.inodesStable};
                return false;
            });
            return false;
        }
        // Only the newest run can have been cut off while moving (an undo
        // since may have left that move as it found it).
        if (run.summary.state != RecordState::Cut)
            return false;
        (void)view->ForEachLastFirst([&](const RecordedMove& move) {
            if (!move.result)
                pending = Pending{move, run.summary.folder.inodesStable};
            return false;
        });
        return false;
    });
    return pending;
}

}  // namespace

std::optional<InterruptedMove> LookAtInterruptedMove(const platform::Directory& dir,
                                                     const std::string& stateFolder) {
    const std::optional<Pending> found = PendingMove(dir, stateFolder);
    if (!found)
        return std::nullopt;
    const RecordedMove& pending = found->move;
    // Both names present, or the move was never made or has been finished.
    const platform::Result<platform::Directory::Identity> atFrom = dir.IdentityOf(pending.from);
    const platform::Result<platform::Directory::Identity> atTo = dir.IdentityOf(pending.to);
    if (!atFrom.ok() || !atTo.ok())
        return std::nullopt;
    InterruptedMove move{pending.from, pending.to};
    const platform::Result<bool> same = SameFileUnderBoth(dir, pending.from, pending.to);
    if (!same.ok()) {
        move.error = same.error().code();
        return move;
    }
    // One name counted on a file system that counts them truly: two files,
    // the move never happened. (A FUSE file system may count one name of a
    // file with two: there both names stay, passed over, as where the look
    // cannot tell.)
    if (!*same && atFrom->links < 2 && found->inodesStable)
        return std::nullopt;
    move.oneFile = *same;
    return move;
}

std::optional<InterruptedMove> FinishInterruptedMove(const platform::Directory& dir,
                                                     const std::string& stateFolder) {
    std::optional<InterruptedMove> move = LookAtInterruptedMove(dir, stateFolder);
    if (!move || !move->oneFile)
        return move;
    if (const platform::Result<void> removed = dir.RemoveName(move->from); !removed)
        move->error = removed.error().code();
    else
        move->finished = true;
    return move;
}

namespace {

// What the folder's newest run, cut off, recorded of a file it parked that
// is still parked: the move into the temporary name, and the move out of it
// where that was begun.
struct Parking {
    RecordedMove in;
    std::optional<RecordedMove> out;
};
std::optional<Parking> ParkingOf(const platform::Directory& dir, const std::string& stateFolder) {
    const std::string key = FolderKey(dir);
    const FolderHistory history(stateFolder, key);
    if (NewestRecordClosed(history, key))
        return std::nullopt;  // only a run cut off leaves a file parked
    std::optional<Parking> found;
    std::optional<RecordedMove> out;
    ForEachRecord(history, key, [&](const RecordedRun& run, const RecordView* view) {
        if (view == nullptr || run.undone || run.summary.state != RecordState::Cut)
            return false;
        // Last move first: a move out of the temporary name comes before the
        // move into it.
        (void)view->ForEachLastFirst([&](const RecordedMove& move) {
            if (IsParkedName(move.from) && !out)
                out = move;
            if (IsParkedName(move.to) && move.result == std::optional<int>(0)) {
                found = Parking{move, out && out->from == move.to ? out : std::nullopt};
                return false;
            }
            return true;
        });
        return false;
    });
    if (found && !dir.IdentityOf(found->in.to).ok())
        return std::nullopt;  // brought back since
    return found;
}

}  // namespace

std::optional<std::string> RecordedParkedName(const platform::Directory& dir,
                                              const std::string& stateFolder) {
    const std::optional<Parking> parking = ParkingOf(dir, stateFolder);
    return parking ? std::optional(parking->in.to) : std::nullopt;
}

std::optional<ParkedFile> BringBackParkedFile(const platform::Directory& dir,
                                              const std::string& stateFolder) {
    const std::optional<Parking> found = ParkingOf(dir, stateFolder);
    if (!found)
        return std::nullopt;
    const RecordedMove& parking = found->in;
    const std::optional<RecordedMove>& unparking = found->out;
    ParkedFile parked{parking.to, parking.from, {}, 0};
    platform::NoReplaceMover mover(dir);
    // Its new name only where the run had begun that move: the record then
    // holds it, and undo knows the file there by its identity.
    std::vector<std::string> places;
    if (unparking && !unparking->result)
        places.push_back(unparking->to);
    places.push_back(parking.from);
    for (const std::string& place : places) {
        const int error = platform::ErrnoOf(mover.Move(parked.parked, place));
        if (error == 0) {
            parked.placedAt = place;
            break;
        }
        if (error != EEXIST) {
            parked.error = error;
            break;
        }
    }
    return parked;
}

void MarkInterruptedMove(FolderSnapshot& snapshot, const std::optional<InterruptedMove>& move) {
    if (!move || move->finished)
        return;
    if (move->oneFile && move->error == 0) {
        snapshot.Set(move->from, EntryKind::Missing);  // a run removes it first
        return;
    }
    snapshot.PassOver(move->from);
    snapshot.PassOver(move->to);
}

ForgetOutcome ForgetNewestRun(const platform::Directory& dir, const std::string& stateFolder) {
    ForgetOutcome outcome;
    const std::string key = FolderKey(dir);
    ForEachRecord(FolderHistory(stateFolder, key), key,
                  [&](const RecordedRun& run, const RecordView*) {
                      outcome.run = run;
                      return false;
                  });
    if (outcome.run)
        outcome.error = platform::ErrnoOf(FolderHistory::RemoveRecord(outcome.run->recordPath));
    return outcome;
}

}  // namespace korimba
