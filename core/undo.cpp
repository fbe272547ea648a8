#include "core/undo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "platform/directory.h"
#include "platform/fault_hook.h"
#include "platform/move.h"
#include "platform/unique_fd.h"

namespace korimba {
namespace {

// The key of a folder in the history: its absolute path, "/" for the root.
std::string FolderKey(const platform::Directory& dir) {
    const std::string path = dir.AbsolutePath();
    return path.empty() ? std::string("/") : path;
}

// What the progress file of an undo says (see ProgressWriter for its lines).
struct Progress {
    bool started = false;                   // some pass began
    bool passOpen = false;                  // the last pass has not finished
    std::uint64_t lastFailed = 0;           // Fail steps of the last finished pass
    std::optional<std::uint64_t> lastBack;  // files back after it (version 3 on)
    std::uint64_t openFailed = 0;           // Fail steps so far of the open pass
    std::uint64_t openBack = 0;             // files back so far in the open pass
    std::optional<std::uint64_t> resumeAt;  // in an open pass: moves with an index
                                            // above this one are done
    std::optional<std::uint64_t> begun;     // a move begun and not confirmed: its index
    std::string problem;                    // where the file is damaged: what is wrong
};

bool ParseNumber(std::string_view text, std::uint64_t& value) {
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && ptr == text.data() + text.size();
}

// Splits `line` at its spaces.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    while (!line.empty()) {
        const std::size_t space = line.find(' ');
        words.push_back(line.substr(0, space));
        if (space == std::string_view::npos)
            break;
        line.remove_prefix(space + 1);
    }
    return words;
}

// Applies one line of a progress file to `progress`; false where it is not
// a line of that file, or names a move the record (`moves` of them) does not
// hold.
bool ApplyProgressLine(std::string_view line, std::uint64_t moves, Progress& progress) {
    const std::vector<std::string_view> words = Words(line);
    std::uint64_t index = 0;
    if (words.size() == 1 && words[0] == "pass") {
        progress.started = true;
        progress.passOpen = true;
        progress.openFailed = 0;
        progress.openBack = 0;
        progress.resumeAt.reset();
        progress.begun.reset();
        return true;
    }
    if (!progress.passOpen)
        return false;  // every other line belongs to a pass
    if (words.size() == 2 && words[0] == "b" && ParseNumber(words[1], index) && index < moves) {
        // Begun: this move may or may not have been made; the folder tells.
        progress.resumeAt = index + 1;
        progress.begun = index;
        return true;
    }
    std::uint64_t action = 0;
    std::uint64_t error = 0;
    if (words.size() == 4 && words[0] == "a" && ParseNumber(words[1], index) && index < moves &&
        ParseNumber(words[2], action) && action <= static_cast<int>(UndoAction::Fail) &&
        ParseNumber(words[3], error) && error <= 9999) {
        progress.resumeAt = index;
        progress.begun.reset();
        switch (static_cast<UndoAction>(action)) {
            case UndoAction::Fail:
                ++progress.openFailed;
                break;
            case UndoAction::MoveBack:
            case UndoAction::AlreadyBack:
                ++progress.openBack;
                break;
            default:
                break;
        }
        return true;
    }
    std::uint64_t failed = 0;
    std::uint64_t back = 0;
    if ((words.size() == 2 || words.size() == 3) && words[0] == "done" &&
        ParseNumber(words[1], failed) && failed <= moves &&
        (words.size() == 2 || (ParseNumber(words[2], back) && back <= moves))) {
        progress.passOpen = false;
        progress.lastFailed = failed;
        progress.lastBack = words.size() == 3 ? std::optional(back) : std::nullopt;
        progress.resumeAt.reset();
        progress.begun.reset();
        return true;
    }
    return false;
}

// Reads the progress file at `path` of an undo of a record of `version`
// holding `moves` moves, line by line. A last line that is not whole (the
// undo was killed while writing it) was never written; any other line that
// is not one of the file's, or fails its checksum, makes it damaged.
Progress ReadProgress(const std::string& path, int version, std::uint64_t moves) {
    Progress progress;
    // No progress file: no undo of this run has begun. One that cannot be
    // opened counts the same: undo then walks the run again from its last
    // move, and a file that is back already is found so and left alone.
    platform::Result<RecordFile> opened = RecordFile::Open(path);
    if (!opened)
        return progress;
    RecordFile& file = *opened;
    constexpr std::size_t kLongestLine = 128;
    std::uint64_t pos = 0;
    for (std::uint64_t number = 1;; ++number) {
        const platform::Result<std::string_view> bytes = file.At(pos, kLongestLine);
        if (!bytes) {
            progress.problem = "it cannot be read: " + bytes.error().Message();
            return progress;
        }
        const std::size_t newline = bytes->find('\n');
        if (newline == std::string_view::npos) {
            if (bytes->size() >= kLongestLine)
                progress.problem = "line " + std::to_string(number) + " is damaged";
            return progress;  // the end, or a line the undo did not finish
        }
        std::optional<std::string_view> line = bytes->substr(0, newline);
        if (version >= 3) {
            line = CheckedLine(bytes->substr(0, newline + 1));
            if (!line) {
                progress.problem = "line " + std::to_string(number) + " fails its checksum";
                return progress;
            }
        }
        if (!ApplyProgressLine(*line, moves, progress)) {
            progress.problem = "line " + std::to_string(number) + " is damaged";
            return progress;
        }
        pos += newline + 1;
    }
}

Progress ProgressOf(const std::string& recordPath, const RecordSummary& summary) {
    return ReadProgress(FolderHistory::ProgressPath(recordPath), summary.version, summary.recorded);
}

RecordedRun DescribeRun(const std::string& recordPath, const RecordView& view) {
    RecordedRun run;
    run.recordPath = recordPath;
    run.summary = view.summary();
    if (run.summary.state == RecordState::Damaged)
        return run;
    const Progress progress = ProgressOf(recordPath, run.summary);
    if (!progress.problem.empty()) {
        // Undo cannot know which moves are back: it moves nothing.
        run.summary.state = RecordState::Damaged;
        run.summary.problem = "the progress of its undo (" +
                              FolderHistory::ProgressPath(recordPath) +
                              ") is damaged: " + progress.problem;
        return run;
    }
    run.undoStarted = progress.started;
    run.undone = progress.started && !progress.passOpen && progress.lastFailed == 0;
    run.undoFailed = progress.lastFailed;
    run.undoBack = progress.lastBack.value_or(run.summary.covered -
                                              std::min(run.summary.covered, progress.lastFailed));
    return run;
}

// A record that holds no move its run made: a run killed before its first
// move. It hides nothing.
bool IsEmpty(const RecordSummary& summary) {
    return summary.state == RecordState::Cut && summary.covered == 0;
}

// Walks the folder's records newest first, read one at a time, until
// `visit` returns false. Records of another folder (a hash shared by two
// paths) and empty ones are passed over.
template <typename Visit>
void ForEachRecord(const FolderHistory& history, const std::string& key, Visit&& visit) {
    for (const std::string& path : history.Records()) {
        platform::Result<RecordFile> file = RecordFile::Open(path);
        RecordedRun run;
        if (!file) {
            run.recordPath = path;
            run.summary.problem = "it cannot be read: " + file.error().Message();
            if (!visit(run, nullptr))
                return;
            continue;
        }
        const RecordView view(*file);
        if (IsEmpty(view.summary()))
            continue;
        if (view.summary().state != RecordState::Damaged && view.summary().folder.path != key)
            continue;
        run = DescribeRun(path, view);
        if (!visit(run, &view))
            return;
    }
}

// True where one look shows `a` and `b` in `dir` as two names of one file.
// Only where inode numbers are stable can a look tell that: elsewhere it is
// never assumed, for removing a name of another file would lose it.
platform::Result<bool> SameFileUnderBoth(const platform::Directory& dir, bool inodesStable,
                                         const std::string& a, const std::string& b) {
    if (!inodesStable)
        return false;
    const platform::Result<platform::Directory::Identity> first = dir.IdentityOf(a);
    if (!first)
        return first.error();
    const platform::Result<platform::Directory::Identity> second = dir.IdentityOf(b);
    if (!second)
        return second.error();
    return !first->isDirectory && first->links >= 2 && first->device == second->device &&
           first->inode == second->inode;
}

// Removes `a` where it and `b` name one file (see SameFileUnderBoth).
platform::Result<bool> RemoveNameOfSameFile(const platform::Directory& dir, bool inodesStable,
                                            const std::string& a, const std::string& b) {
    const platform::Result<bool> same = SameFileUnderBoth(dir, inodesStable, a, b);
    if (!same.ok() || !*same)
        return same;
    if (const platform::Result<void> removed = dir.RemoveName(a); !removed)
        return removed.error();
    return true;
}

// The folder as undo sees it: what a name holds, and moves that never
// replace a file.
class UndoFolder {
  public:
    virtual ~UndoFolder() = default;
    // The identity of the file `name` names; ENOENT, EISDIR or another errno.
    virtual platform::Result<FileIdentity> Identity(const std::string& name) = 0;
    // 0 or the errno of the move.
    virtual int Move(const std::string& from, const std::string& to) = 0;
    // Where one look shows `a` and `b` to be two names of one file, removes
    // `a`: true then. False where they are not, or the folder cannot tell.
    virtual platform::Result<bool> RemoveSecondName(const std::string& a, const std::string& b) = 0;
};

class RealUndoFolder final : public UndoFolder {
  public:
    RealUndoFolder(const platform::Directory& dir, bool inodesStable)
        : dir_(dir), inodesStable_(inodesStable) {}
    platform::Result<FileIdentity> Identity(const std::string& name) override {
        return IdentityOfName(dir_, name, inodesStable_);
    }
    int Move(const std::string& from, const std::string& to) override {
        return platform::ErrnoOf(platform::MoveNoReplace(dir_, from, to));
    }
    platform::Result<bool> RemoveSecondName(const std::string& a, const std::string& b) override {
        return RemoveNameOfSameFile(dir_, inodesStable_, a, b);
    }

  private:
    const platform::Directory& dir_;
    bool inodesStable_;
};

// The real folder with the moves of the preview laid over it in memory.
class SimulatedUndoFolder final : public UndoFolder {
  public:
    SimulatedUndoFolder(const platform::Directory& dir, bool inodesStable)
        : dir_(dir), inodesStable_(inodesStable), writable_(dir.IsWritable()) {}
    platform::Result<FileIdentity> Identity(const std::string& name) override {
        const auto it = overlay_.find(name);
        if (it == overlay_.end())
            return IdentityOfName(dir_, name, inodesStable_);
        if (!it->second)
            return platform::Error(ENOENT, "statx");  // moved away by the preview
        return IdentityOfName(dir_, *it->second, inodesStable_);
    }
    int Move(const std::string& from, const std::string& to) override {
        if (!writable_)
            return EACCES;
        if (platform::ErrnoOf(Identity(to)) != ENOENT)
            return EEXIST;
        const auto it = overlay_.find(from);
        std::optional<std::string> source = it == overlay_.end() ? from : it->second;
        overlay_[to] = std::move(source);
        overlay_[from] = std::nullopt;
        return 0;
    }
    platform::Result<bool> RemoveSecondName(const std::string& a, const std::string& b) override {
        if (overlay_.contains(a) || overlay_.contains(b))
            return false;
        const platform::Result<bool> same = SameFileUnderBoth(dir_, inodesStable_, a, b);
        if (same.ok() && *same)
            overlay_[a] = std::nullopt;
        return same;
    }

  private:
    const platform::Directory& dir_;
    bool inodesStable_;
    bool writable_;
    std::unordered_map<std::string, std::optional<std::string>> overlay_;
};

// The progress file of an executed undo, appended to line by line:
//   pass                 an undo begins its walk
//   b <index>            about to move back the move of that index
//   a <index> <action> <errno>
//   done <failed> <back> the walk ended; `failed` moves could not be dealt
//                        with, `back` files are under their old names
// From version 3 on, each line ends in its checksum, as the record's lines
// do, and "done" names the files back. Each line is one write(), so it
// outlives the process once written.
class ProgressWriter {
  public:
    explicit ProgressWriter(int version) : version_(version) {}
    platform::Result<void> Open(const std::string& path) {
        fd_ = platform::UniqueFd(
            open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd_.valid())
            return platform::Error::FromErrno("open");
        return {};
    }
    platform::Result<void> Line(std::string line) {
        if (const int injected = platform::InjectedFault(platform::FaultPoint::RecordWrite))
            return platform::Error(injected, "write");
        if (version_ >= 3)
            EndLineWithChecksum(line);
        else
            line += '\n';
        return platform::WriteAll(fd_.get(), line);
    }
    platform::Result<void> Done(std::uint64_t failed, std::uint64_t back) {
        std::string line = "done " + std::to_string(failed);
        if (version_ >= 3)
            line += " " + std::to_string(back);
        return Line(std::move(line));
    }
    platform::Result<void> Sync() {
        if (fsync(fd_.get()) != 0)
            return platform::Error::FromErrno("fsync");
        return {};
    }

  private:
    int version_;
    platform::UniqueFd fd_;
};

// True where a look that failed with `error` leaves open whether the file
// is there: only ENOENT says that no entry has the name, and EISDIR that a
// folder has it.
bool LookFailed(const platform::Result<FileIdentity>& look) {
    return !look.ok() && look.error().code() != ENOENT && look.error().code() != EISDIR;
}

// Judges and, through `folder`, makes the undo step of one recorded move.
// `begun`: an earlier undo began moving this one back and did not confirm it.
std::optional<UndoStep> StepFor(UndoFolder& folder, const IdentityRule& rule,
                                const RecordedMove& move, bool begun) {
    const platform::Result<FileIdentity> atNew = folder.Identity(move.to);
    UndoStep step{move.to, move.from, UndoAction::MoveBack, 0, !move.result || begun};
    if (LookFailed(atNew)) {
        // Not knowing is no answer: the move stays to be undone.
        step.action = UndoAction::Fail;
        step.error = atNew.error().code();
        return step;
    }
    const bool newIsTheFile = atNew.ok() && rule.IsSameFile(move.file, *atNew);
    if (!move.result && !newIsTheFile)
        return std::nullopt;  // the run ended before this move, which never happened
    if (newIsTheFile) {
        int error = folder.Move(move.to, move.from);
        if (error == EEXIST && step.unconfirmed) {
            // A move cut off between its link and its unlink left one file
            // under both names: the second name goes, and the file is back.
            const platform::Result<bool> removed = folder.RemoveSecondName(move.to, move.from);
            error = !removed.ok() ? removed.error().code() : *removed ? 0 : EEXIST;
        }
        if (error != 0) {
            step.action = UndoAction::Fail;
            step.error = error;
        }
        return step;
    }
    if (atNew.ok()) {
        step.action = UndoAction::NotTheFile;
        return step;
    }
    if (atNew.error().code() == ENOENT) {
        const platform::Result<FileIdentity> atOld = folder.Identity(move.from);
        if (atOld.ok() && rule.IsSameFile(move.file, *atOld)) {
            step.action = UndoAction::AlreadyBack;
            return step;
        }
        if (LookFailed(atOld)) {
            step.action = UndoAction::Fail;
            step.error = atOld.error().code();
            return step;
        }
    }
    step.action = UndoAction::Gone;
    step.error = atNew.error().code();
    return step;
}

}  // namespace

std::size_t UndoOutcome::Count(UndoAction action) const {
    return static_cast<std::size_t>(std::count_if(
        steps.begin(), steps.end(), [action](const UndoStep& s) { return s.action == action; }));
}

FolderHistory HistoryOf(const platform::Directory& dir, const std::string& stateFolder) {
    return FolderHistory(stateFolder, FolderKey(dir));
}

UndoOutcome UndoLastRun(const platform::Directory& dir, bool execute, RunControl* control,
                        const std::string& stateFolder) {
    UndoOutcome outcome;
    const std::string key = FolderKey(dir);
    outcome.folderPath = key;
    const FolderHistory history(stateFolder, key);

    // The newest run not yet undone; a damaged record stops the search.
    std::optional<std::string> chosen;
    ForEachRecord(history, key, [&](const RecordedRun& run, const RecordView*) {
        if (run.summary.state == RecordState::Damaged) {
            outcome.ending = UndoEnding::RecordUnreadable;
            outcome.error = EBADMSG;
            outcome.run = run;
            return false;
        }
        if (run.undone)
            return true;
        chosen = run.recordPath;
        return false;
    });
    if (!chosen)
        return outcome;

    platform::Result<RecordFile> file = RecordFile::Open(*chosen);
    if (!file) {
        outcome.ending = UndoEnding::RecordUnreadable;
        outcome.error = file.error().code();
        outcome.run.recordPath = *chosen;
        outcome.run.summary.problem = "it cannot be read: " + file.error().Message();
        return outcome;
    }
    const RecordView view(*file);
    outcome.run = DescribeRun(*chosen, view);
    const RecordSummary& summary = view.summary();
    if (outcome.run.summary.state == RecordState::Damaged) {
        // Damaged since it was chosen, or its undo's progress is.
        outcome.ending = UndoEnding::RecordUnreadable;
        outcome.error = EBADMSG;
        return outcome;
    }

    const platform::Result<RecordedFolder> found = RecordedFolderOf(dir);
    if (!found) {
        outcome.ending = UndoEnding::FolderNotEntered;
        outcome.error = found.error().code();
        return outcome;
    }
    const RecordedFolder& now = *found;
    if (!IsSameFolder(summary.folder, now)) {
        outcome.ending = UndoEnding::NotTheFolder;
        return outcome;
    }

    const std::string progressPath = FolderHistory::ProgressPath(*chosen);
    const Progress progress = ProgressOf(*chosen, summary);
    // An undo cut short goes on where it was; a finished one that left some
    // moves behind is tried again from the last move.
    const std::optional<std::uint64_t> resumeAt =
        progress.passOpen ? progress.resumeAt : std::nullopt;
    const std::optional<std::uint64_t> begun = progress.passOpen ? progress.begun : std::nullopt;

    ProgressWriter writer(summary.version);
    if (execute) {
        platform::Result<void> opened = writer.Open(progressPath);
        if (opened && !progress.passOpen)
            opened = writer.Line("pass");
        if (!opened) {
            // Without a way to keep its progress an undo could not be exact
            // after a crash: it moves nothing.
            outcome.recordError = opened.error().code();
            outcome.ending = UndoEnding::Done;
            return outcome;
        }
    }
    RealUndoFolder real(dir, now.inodesStable);
    SimulatedUndoFolder simulated(dir, now.inodesStable);
    UndoFolder& target = execute ? static_cast<UndoFolder&>(real) : simulated;
    const IdentityRule rule = summary.rule();

    outcome.ending = UndoEnding::Done;
    std::uint64_t failed = progress.passOpen ? progress.openFailed : 0;
    std::uint64_t back = progress.passOpen ? progress.openBack : 0;
    const std::size_t total = static_cast<std::size_t>(summary.covered);
    std::size_t done = 0;
    const platform::Result<void> walked = view.ForEachLastFirst([&](const RecordedMove& move) {
        if (resumeAt && move.index >= *resumeAt)
            return true;  // done before the undo was cut short
        if (move.result && *move.result != 0)
            return true;  // the run never moved this one
        if (control) {
            // Between two moves: the one before has ended, the next has not
            // begun.
            if (control->StopRequested()) {
                outcome.ending = UndoEnding::Cancelled;
                return false;
            }
            control->Report(done++, total, move.to);
        }
        const std::string index = std::to_string(move.index);
        if (execute) {
            if (const platform::Result<void> written = writer.Line("b " + index); !written) {
                outcome.recordError = written.error().code();
                outcome.ending = UndoEnding::Cancelled;
                return false;
            }
        }
        std::optional<UndoStep> step = StepFor(target, rule, move, begun == move.index);
        const UndoAction action = step ? step->action : UndoAction::AlreadyBack;
        const int error = step ? step->error : 0;
        if (action == UndoAction::Fail)
            ++failed;
        if (action == UndoAction::MoveBack || action == UndoAction::AlreadyBack)
            ++back;
        if (step)
            outcome.steps.push_back(std::move(*step));
        if (execute) {
            const std::string line = "a " + index + " " + std::to_string(static_cast<int>(action)) +
                                     " " + std::to_string(error);
            if (const platform::Result<void> written = writer.Line(line); !written) {
                outcome.recordError = written.error().code();
                outcome.ending = UndoEnding::Cancelled;
                return false;
            }
        }
        if (action == UndoAction::Fail && platform::IsFolderLost(error)) {
            // Every further look would fail the same way and count files as
            // failed that are merely out of reach.
            outcome.ending = UndoEnding::FolderLost;
            return false;
        }
        return true;
    });
    if (!walked) {
        // The record changed under the undo or could no longer be read: the
        // steps so far stand, the rest waits for the next undo.
        outcome.ending = UndoEnding::RecordUnreadable;
        outcome.error = walked.error().code();
        outcome.run.summary.problem = "it cannot be read: " + walked.error().Message();
        ++failed;
    }
    const bool passEnds = outcome.ending == UndoEnding::Done ||
                          outcome.ending == UndoEnding::FolderLost ||
                          outcome.ending == UndoEnding::RecordUnreadable;
    if (execute && passEnds) {
        // A pass that could not finish ends all the same, counted as failed:
        // the next undo walks the run again from its last move, and finds
        // the files that are back already as they are.
        const platform::Result<void> written = writer.Done(failed, back);
        if (!written) {
            outcome.recordError = written.error().code();
        } else {
            // Unsynced, the done line is lost only in a crash, and an undo
            // run again then finds every file back already.
            (void)writer.Sync();
        }
        outcome.run.undone = failed == 0 && outcome.recordError == 0;
        outcome.run.undoStarted = true;
        outcome.run.undoFailed = failed;
        outcome.run.undoBack = back;
    }
    return outcome;
}

UndoOutcome PlanUndo(const platform::Directory& dir, const std::string& stateFolder) {
    return UndoLastRun(dir, false, nullptr, stateFolder);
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

std::optional<InterruptedMove> FinishInterruptedMove(const platform::Directory& dir,
                                                     const std::string& stateFolder) {
    const std::string key = FolderKey(dir);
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
