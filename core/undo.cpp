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
#include "platform/mapped_file.h"
#include "platform/move.h"
#include "platform/unique_fd.h"

namespace korimba {
namespace {

// The key of a folder in the history: its absolute path, "/" for the root.
std::string FolderKey(const platform::Directory& dir) {
    const std::string path = dir.AbsolutePath();
    return path.empty() ? std::string("/") : path;
}

// What the progress file of an undo says (see WriteProgress for its lines).
struct Progress {
    bool started = false;                   // some pass began
    bool passOpen = false;                  // the last pass has not finished
    std::uint64_t lastFailed = 0;           // Fail steps of the last finished pass
    std::uint64_t openFailed = 0;           // Fail steps so far of the open pass
    std::optional<std::uint64_t> resumeAt;  // in an open pass: moves with an index
                                            // above this one are done
};

bool ParseIndex(std::string_view text, std::uint64_t& value) {
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size();
}

// Reads the progress file line by line from its mapping; a line that is not
// whole (the undo was killed while writing it) ends the reading.
Progress ReadProgress(const std::string& path) {
    Progress progress;
    // No progress file: no undo of this run has begun. One that cannot be
    // read counts the same: undo then walks the run again from its last
    // move, and a file that is back already is found so and left alone.
    const platform::Result<platform::MappedFile> file = platform::MappedFile::Open(path);
    if (!file)
        return progress;
    std::string_view bytes = file->bytes();
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        if (end == std::string_view::npos)
            break;
        const std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end + 1);
        std::uint64_t value = 0;
        if (line == "pass") {
            progress.started = true;
            progress.passOpen = true;
            progress.openFailed = 0;
            progress.resumeAt.reset();
        } else if (line.rfind("b ", 0) == 0 && ParseIndex(line.substr(2), value)) {
            // Begun: this move may or may not have been made; the folder tells.
            progress.resumeAt = value + 1;
        } else if (line.rfind("a ", 0) == 0) {
            const std::string_view rest = line.substr(2);
            const std::size_t space = rest.find(' ');
            if (space == std::string_view::npos || !ParseIndex(rest.substr(0, space), value))
                break;
            progress.resumeAt = value;
            if (rest.substr(space + 1, 2) ==
                std::to_string(static_cast<int>(UndoAction::Fail)) + " ")
                ++progress.openFailed;
        } else if (line.rfind("done ", 0) == 0 && ParseIndex(line.substr(5), value)) {
            progress.passOpen = false;
            progress.lastFailed = value;
            progress.resumeAt.reset();
        } else {
            break;
        }
    }
    return progress;
}

RecordedRun DescribeRun(const std::string& recordPath, const RecordView& view) {
    RecordedRun run;
    run.recordPath = recordPath;
    run.summary = view.summary();
    const Progress progress = ReadProgress(FolderHistory::ProgressPath(recordPath));
    run.undoStarted = progress.started;
    run.undone = progress.started && !progress.passOpen && progress.lastFailed == 0;
    run.undoFailed = progress.lastFailed;
    return run;
}

// A record that holds no move its run made: a run killed before its first
// move. It hides nothing.
bool IsEmpty(const RecordSummary& summary) {
    return summary.state == RecordState::Cut && summary.covered == 0;
}

// Walks the folder's records newest first, mapped one at a time, until
// `visit` returns false. Records of another folder (a hash shared by two
// paths) and empty ones are passed over.
template <typename Visit>
void ForEachRecord(const FolderHistory& history, const std::string& key, Visit&& visit) {
    for (const std::string& path : history.Records()) {
        const platform::Result<platform::MappedFile> file = platform::MappedFile::Open(path);
        RecordedRun run;
        if (!file) {
            run.recordPath = path;
            run.summary.problem = "it cannot be read: " + file.error().Message();
            if (!visit(run, nullptr))
                return;
            continue;
        }
        const RecordView view(file->bytes());
        if (IsEmpty(view.summary()))
            continue;
        if (view.summary().state != RecordState::Damaged && view.summary().folder.path != key)
            continue;
        run = DescribeRun(path, view);
        if (!visit(run, &view))
            return;
    }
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
};

class RealUndoFolder final : public UndoFolder {
  public:
    RealUndoFolder(const platform::Directory& dir, bool inodesStable)
        : dir_(dir), inodesStable_(inodesStable) {}
    platform::Result<FileIdentity> Identity(const std::string& name) override {
        return IdentityOfName(dir_.fd(), name, inodesStable_);
    }
    int Move(const std::string& from, const std::string& to) override {
        return platform::ErrnoOf(platform::MoveNoReplace(dir_, from, to));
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
            return IdentityOfName(dir_.fd(), name, inodesStable_);
        if (!it->second)
            return platform::Error(ENOENT, "fstatat");  // moved away by the preview
        return IdentityOfName(dir_.fd(), *it->second, inodesStable_);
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

  private:
    const platform::Directory& dir_;
    bool inodesStable_;
    bool writable_;
    std::unordered_map<std::string, std::optional<std::string>> overlay_;
};

// The progress file of an executed undo, appended to line by line:
//   pass               an undo begins its walk
//   b <index>          about to move back the move of that index
//   a <index> <action> <errno>
//   done <failed>      the walk ended; `failed` steps could not be done
// Each line is one write(), so it outlives the process once written.
class ProgressWriter {
  public:
    platform::Result<void> Open(const std::string& path) {
        fd_ = platform::UniqueFd(
            open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd_.valid())
            return platform::Error::FromErrno("open");
        return {};
    }
    platform::Result<void> Line(const std::string& line) {
        if (const int injected = platform::InjectedFault(platform::FaultPoint::RecordWrite))
            return platform::Error(injected, "write");
        return platform::WriteAll(fd_.get(), line);
    }
    platform::Result<void> Sync() {
        if (fsync(fd_.get()) != 0)
            return platform::Error::FromErrno("fsync");
        return {};
    }

  private:
    platform::UniqueFd fd_;
};

// Judges and, through `folder`, makes the undo step of one recorded move.
std::optional<UndoStep> StepFor(UndoFolder& folder, const RecordedMove& move) {
    const platform::Result<FileIdentity> atNew = folder.Identity(move.to);
    const bool newIsTheFile = atNew.ok() && IsSameFile(move.file, *atNew);
    if (!move.result && !newIsTheFile)
        return std::nullopt;  // the run ended before this move, which never happened
    UndoStep step{move.to, move.from, UndoAction::MoveBack, 0, !move.result};
    if (newIsTheFile) {
        if (const int error = folder.Move(move.to, move.from); error != 0) {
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
        if (atOld.ok() && IsSameFile(move.file, *atOld)) {
            step.action = UndoAction::AlreadyBack;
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

UndoOutcome UndoLastRun(const std::string& folder, bool execute, RunControl* control,
                        const std::string& stateFolder) {
    UndoOutcome outcome;
    platform::Result<platform::Directory> opened = platform::Directory::Open(folder);
    if (!opened) {
        outcome.ending = UndoEnding::FolderNotEntered;
        outcome.error = opened.error().code();
        return outcome;
    }
    const platform::Directory dir = std::move(opened).value();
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

    const platform::Result<platform::MappedFile> file = platform::MappedFile::Open(*chosen);
    if (!file) {
        outcome.ending = UndoEnding::RecordUnreadable;
        outcome.error = file.error().code();
        outcome.run.recordPath = *chosen;
        outcome.run.summary.problem = "it cannot be read: " + file.error().Message();
        return outcome;
    }
    const RecordView view(file->bytes());
    outcome.run = DescribeRun(*chosen, view);
    const RecordSummary& summary = view.summary();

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
    const Progress progress = ReadProgress(progressPath);
    // An undo cut short goes on where it was; a finished one that left some
    // moves behind is tried again from the last move.
    const std::optional<std::uint64_t> resumeAt =
        progress.passOpen ? progress.resumeAt : std::nullopt;

    ProgressWriter writer;
    if (execute) {
        platform::Result<void> begun = writer.Open(progressPath);
        if (begun && !progress.passOpen)
            begun = writer.Line("pass\n");
        if (!begun) {
            // Without a way to keep its progress an undo could not be exact
            // after a crash: it moves nothing.
            outcome.recordError = begun.error().code();
            outcome.ending = UndoEnding::Done;
            return outcome;
        }
    }
    RealUndoFolder real(dir, now.inodesStable);
    SimulatedUndoFolder simulated(dir, now.inodesStable);
    UndoFolder& target = execute ? static_cast<UndoFolder&>(real) : simulated;

    outcome.ending = UndoEnding::Done;
    std::uint64_t failed = progress.passOpen ? progress.openFailed : 0;
    const std::size_t total = static_cast<std::size_t>(summary.covered);
    std::size_t done = 0;
    view.ForEachLastFirst([&](const RecordedMove& move) {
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
            if (const platform::Result<void> written = writer.Line("b " + index + "\n"); !written) {
                outcome.recordError = written.error().code();
                outcome.ending = UndoEnding::Cancelled;
                return false;
            }
        }
        std::optional<UndoStep> step = StepFor(target, move);
        const UndoAction action = step ? step->action : UndoAction::AlreadyBack;
        if (action == UndoAction::Fail)
            ++failed;
        if (execute) {
            const std::string line = "a " + index + " " + std::to_string(static_cast<int>(action)) +
                                     " " + std::to_string(step ? step->error : 0) + "\n";
            if (const platform::Result<void> written = writer.Line(line); !written) {
                outcome.recordError = written.error().code();
                if (step)
                    outcome.steps.push_back(std::move(*step));
                outcome.ending = UndoEnding::Cancelled;
                return false;
            }
        }
        if (step)
            outcome.steps.push_back(std::move(*step));
        return true;
    });
    if (execute && outcome.ending == UndoEnding::Done) {
        const platform::Result<void> written = writer.Line("done " + std::to_string(failed) + "\n");
        if (!written) {
            outcome.recordError = written.error().code();
        } else {
            // Unsynced, the done line is lost only in a crash, and an undo
            // run again then finds every file back already.
            (void)writer.Sync();
        }
        outcome.run.undone = failed == 0 && outcome.recordError == 0;
        outcome.run.undoFailed = failed;
    }
    return outcome;
}

UndoOutcome PlanUndo(const std::string& folder, const std::string& stateFolder) {
    return UndoLastRun(folder, false, nullptr, stateFolder);
}

platform::Result<std::vector<RecordedRun>> RunHistory(const std::string& folder,
                                                      const std::string& stateFolder) {
    const platform::Result<platform::Directory> dir = platform::Directory::Open(folder);
    if (!dir)
        return dir.error();
    std::vector<RecordedRun> runs;
    const std::string key = FolderKey(*dir);
    ForEachRecord(FolderHistory(stateFolder, key), key,
                  [&](const RecordedRun& run, const RecordView*) {
                      runs.push_back(run);
                      return true;
                  });
    return runs;
}

std::optional<RecordedRun> RunToUndo(const std::string& folder, const std::string& stateFolder) {
    const platform::Result<platform::Directory> dir = platform::Directory::Open(folder);
    if (!dir)
        return std::nullopt;  // nothing can be undone there: the window's undo stays off
    const std::string key = FolderKey(*dir);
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

ForgetOutcome ForgetNewestRun(const std::string& folder, const std::string& stateFolder) {
    ForgetOutcome outcome;
    const platform::Result<platform::Directory> dir = platform::Directory::Open(folder);
    if (!dir) {
        outcome.error = dir.error().code();
        return outcome;
    }
    const std::string key = FolderKey(*dir);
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
