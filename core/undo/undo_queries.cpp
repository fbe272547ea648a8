// What a folder's history holds: its runs, the one undo would take, a move
// cut off half way, and the dropping of a damaged record.
#include <unordered_set>

#include "core/undo/undo.h"
#include "core/undo/undo_folder.h"
#include "core/undo/undo_runs.h"
#include "platform/directory.h"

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
        platform::Result<RecordFile> progress = RecordFile::Open(FolderHistory::ProgressPath(path));
        if (!progress)
            return true;
        constexpr std::size_t kTail = 64;
        const std::uint64_t size = progress->size();
        const std::uint64_t from = size > kTail ? size - kTail : 0;
        const platform::Result<std::string_view> tail = progress->At(from, kTail);
        if (!tail)
            return true;
        std::string_view last = *tail;
        if (!last.empty() && last.back() == '\n')
            last.remove_suffix(1);
        last = last.substr(last.rfind('\n') == std::string_view::npos ? 0 : last.rfind('\n') + 1);
        if (!last.starts_with("done 0"))
            return true;
        if (last.size() > 6 && last[6] != ' ')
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

std::optional<InterruptedMove> FinishInterruptedMove(const platform::Directory& dir,
                                                     const std::string& stateFolder) {
    const std::string key = FolderKey(dir);
    // A closed record is never Cut, whatever its undo's progress says.
    if (NewestRecordClosed(FolderHistory(stateFolder, key), key))
        return std::nullopt;
    std::optional<RecordedMove> pending;
    bool inodesStable = false;
    ForEachRecord(FolderHistory(stateFolder, key), key,
                  [&](const RecordedRun& run, const RecordView* view) {
                      // Only the newest run can have been cut off while moving.
                      if (view == nullptr || run.summary.state != RecordState::Cut)
                          return false;
                      inodesStable = run.summary.folder.inodesStable;
                      (void)view->ForEachLastFirst([&](const RecordedMove& move) {
                          if (!move.result)
                              pending = move;
                          return false;
                      });
                      return false;
                  });
    if (!pending)
        return std::nullopt;
    // Both names present, or the move was never made or has been finished.
    const platform::Result<platform::Directory::Identity> atFrom = dir.IdentityOf(pending->from);
    const platform::Result<platform::Directory::Identity> atTo = dir.IdentityOf(pending->to);
    if (!atFrom.ok() || !atTo.ok())
        return std::nullopt;
    InterruptedMove move{pending->from, pending->to, false, 0};
    const platform::Result<bool> removed =
        RemoveNameOfSameFile(dir, inodesStable, pending->from, pending->to);
    if (!removed.ok())
        move.error = removed.error().code();
    else if (!*removed && atFrom->links < 2)
        return std::nullopt;  // two files: the run's move never happened
    else
        move.finished = *removed;
    return move;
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
