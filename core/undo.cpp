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
    platform::MappedFile file;
    if (file.Open(path) != 0)
        return progress;
    std::string_view bytes = file.bytes();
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
        platform::MappedFile file;
        RecordedRun run;
        if (const int error = file.Open(path); error != 0) {
            run.recordPath = path;
            run.summary.problem = std::string("it cannot be read: ") + std::strerror(error);
            if (!visit(run, nullptr))
                return;
            continue;
        }
        const RecordView view(file.bytes());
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
    // 0 with the identity of the file `name` names, ENOENT, EISDIR or another errno.
    virtual int Identity(const std::string& name, FileIdentity& identity) = 0;
    virtual int Move(const std::string& from, const std::string& to) = 0;
};

class RealUndoFolder final : public UndoFolder {
  public:
    RealUndoFolder(const platform::Directory& dir, bool inodesStable)
        : dir_(dir), inodesStable_(inodesStable) {}
    int Identity(const std::string& name, FileIdentity& identity) override {
        return IdentityOfName(dir_.fd(), name, inodesStable_, identity);
    }
    int Move(const std::string& from, const std::string& to) override {
        return platform::MoveNoReplace(dir_, from, to);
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
    int Identity(const std::string& name, FileIdentity& identity) override {
        const auto it = overlay_.find(name);
        if (it == overlay_.end())
            return IdentityOfName(dir_.fd(), name, inodesStable_, identity);
        if (!it->second)
            return ENOENT;
        return IdentityOfName(dir_.fd(), *it->second, inodesStable_, identity);
    }
    int Move(const std::string& from, const std::string& to) override {
        FileIdentity ignored;
        if (!writable_)
            return EACCES;
        if (const int error = Identity(to, ignored); error != ENOENT)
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
    int Open(const std::string& path) {
        fd_ = platform::UniqueFd(
            open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        return fd_.valid() ? 0 : errno;
    }
    int Line(const std::string& line) {
        if (const int injected = platform::InjectedFault(platform::FaultPoint::RecordWrite))
            return injected;
        return platform::WriteAll(fd_.get(), line);
    }
    int Sync() { return fsync(fd_.get()) == 0 ? 0 : errno; }

  private:
    platform::UniqueFd fd_;
};

// Judges and, through `folder`, makes the undo step of one recorded move.
std::optional<UndoStep> StepFor(UndoFolder& folder, const RecordedMove& move) {
    FileIdentity now;
    const int atNew = folder.Identity(move.to, now);
    const bool newIsTheFile = atNew == 0 && IsSameFile(move.file, now);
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
    if (atNew == 0) {
        step.action = UndoAction::NotTheFile;
        return step;
    }
    FileIdentity atOld;
    if (atNew == ENOENT && folder.Identity(move.from, atOld) == 0 && IsSameFile(move.file, atOld)) {
        step.action = UndoAction::AlreadyBack;
        return step;
    }
    step.action = UndoAction::Gone;
    step.error = atNew;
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
    int error = 0;
    const platform::Directory dir = platform::Directory::Open(folder, error);
    if (!dir.isOpen()) {
        outcome.ending = UndoEnding::FolderNotEntered;
        outcome.error = error;
        return outcome;
    }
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

    platform::MappedFile file;
    if (error = file.Open(*chosen); error != 0) {
        outcome.ending = UndoEnding::RecordUnreadable;
        outcome.error = error;
        outcome.run.recordPath = *chosen;
        outcome.run.summary.problem = std::string("it cannot be read: ") + std::strerror(error);
        return outcome;
    }
    const RecordView view(file.bytes());
    outcome.run = DescribeRun(*chosen, view);
    const RecordSummary& summary = view.summary();

    RecordedFolder now;
    if (error = RecordedFolderOf(dir, now); error != 0) {
        outcome.ending = UndoEnding::FolderNotEntered;
        outcome.error = error;
        return outcome;
    }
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
        error = writer.Open(progressPath);
        if (error == 0 && !progress.passOpen)
            error = writer.Line("pass\n");
        if (error != 0) {
            // Without a way to keep its progress an undo could not be exact
            // after a crash: it moves nothing.
            outcome.recordError = error;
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
            if (const int e = writer.Line("b " + index + "\n"); e != 0) {
                outcome.recordError = e;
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
            if (const int e = writer.Line(line); e != 0) {
                outcome.recordError = e;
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
        if (const int e = writer.Line("done " + std::to_string(failed) + "\n"); e != 0)
            outcome.recordError = e;
        else
            writer.Sync();
        outcome.run.undone = failed == 0 && outcome.recordError == 0;
        outcome.run.undoFailed = failed;
    }
    return outcome;
}

UndoOutcome PlanUndo(const std::string& folder, const std::string& stateFolder) {
    return UndoLastRun(folder, false, nullptr, stateFolder);
}

std::vector<RecordedRun> RunHistory(const std::string& folder, int& error,
                                    const std::string& stateFolder) {
    std::vector<RecordedRun> runs;
    error = 0;
    const platform::Directory dir = platform::Directory::Open(folder, error);
    if (!dir.isOpen())
        return runs;
    const std::string key = FolderKey(dir);
    ForEachRecord(FolderHistory(stateFolder, key), key,
                  [&](const RecordedRun& run, const RecordView*) {
                      runs.push_back(run);
                      return true;
                  });
    return runs;
}

std::optional<RecordedRun> RunToUndo(const std::string& folder, const std::string& stateFolder) {
    int error = 0;
    const platform::Directory dir = platform::Directory::Open(folder, error);
    if (!dir.isOpen())
        return std::nullopt;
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

int ForgetNewestRun(const std::string& folder, RecordedRun& forgotten,
                    const std::string& stateFolder) {
    int error = 0;
    const platform::Directory dir = platform::Directory::Open(folder, error);
    if (!dir.isOpen())
        return error;
    const std::string key = FolderKey(dir);
    std::optional<RecordedRun> newest;
    ForEachRecord(FolderHistory(stateFolder, key), key,
                  [&](const RecordedRun& run, const RecordView*) {
                      newest = run;
                      return false;
                  });
    if (!newest)
        return ENOENT;
    forgotten = *newest;
    return FolderHistory::RemoveRecord(newest->recordPath);
}

}  // namespace korimba
