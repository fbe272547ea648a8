#include "cli/command.h"

#include <fnmatch.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <variant>

#include "cli/options.h"
#include "cli/progress.h"
#include "cli/report.h"
#include "cli/text.h"
#include "core/extra_orders.h"
#include "core/folder/capture_reading.h"
#include "core/listing.h"
#include "core/ordering.h"
#include "core/renumber.h"
#include "core/run.h"
#include "core/run_journal.h"
#include "core/undo.h"
#include "core/undo_history.h"
#include "platform/code_page.h"
#include "platform/directory.h"
#include "platform/path.h"
#include "platform/file_system.h"
#include "version.h"

namespace korimba::cli {
namespace {

void Complain(std::FILE* err, const std::string& message) {
    // Where stderr takes nothing there is no one left to tell.
    std::fprintf(err, "korimba-cli: %s\n", message.c_str());
}

// Counts the moves of a run for the progress line, and says before the
// first move when the run cannot be recorded for undo.
class ProgressObserver final : public MoveObserver {
  public:
    ProgressObserver(Progress& progress, std::FILE* err) : progress_(progress), err_(err) {}
    void BeforeRun(int unrecorded) override {
        if (unrecorded == 0)
            return;
        warned_ = true;
        Complain(err_, "warning: this run will not be recorded for undo (in " +
                           QuoteName(UndoStateFolder()) + "): " + std::strerror(unrecorded));
    }
    void BeforeMove(const std::string&, const std::string&, const KnownFile*) override {}
    void AfterMove(const std::string&, const std::string&, int) override { progress_.Advance(); }
    bool warned() const { return warned_; }

  private:
    Progress& progress_;
    std::FILE* err_;
    bool warned_ = false;
};

std::string CannotOpen(const std::string& folder, int error) {
    // A folder below one that is missing: say which.
    if (error == ENOENT) {
        std::string parent = platform::WithoutTrailingSlash(folder);
        const std::size_t slash = parent.rfind('/');
        parent = slash == std::string::npos ? std::string(".")
                 : slash == 0               ? std::string("/")
                                            : parent.substr(0, slash);
        if (platform::ErrnoOf(platform::StatusOfPath(parent)) == ENOENT)
            return "cannot open folder " + QuoteName(folder) + ": its parent folder " +
                   QuoteName(parent) + " does not exist";
    }
    return "cannot open folder " + QuoteName(folder) + ": " + std::strerror(error);
}

// Opens the folder a command names; where it cannot, says why and gives
// nothing (the command then ends with ExitStatus::Usage).
std::optional<platform::Directory> OpenFolder(const std::string& folder, std::FILE* err) {
    platform::Result<platform::Directory> opened = platform::Directory::Open(folder);
    if (!opened) {
        Complain(err, CannotOpen(folder, opened.error().code()));
        return std::nullopt;
    }
    return std::move(opened).value();
}

// Takes the lock of `folder`'s history, waiting (and saying so) while
// another run or undo of this user works there. Returns false where a
// signal ended the wait. A lock that cannot be had at all (no state folder)
// is gone without: the run then cannot be recorded either, and says so.
bool TakeTurn(const platform::Directory& dir, const std::string& folder, FolderLock& lock,
              std::FILE* err, RunControl* stop) {
    const platform::Result<void> taken = lock.Acquire(
        HistoryOf(dir), FolderLock::Wait::Yes,
        [&] {
            Complain(err, "waiting for another run or undo in " + QuoteName(folder) + " to end");
        },
        stop);
    if (!taken && taken.error().code() == EINTR) {
        Complain(err, "interrupted while waiting; nothing was changed");
        return false;
    }
    // Any other failure leaves the run without a lock and without a record,
    // which it says itself before it starts.
    return true;
}

// The folder's path for a report: the resolved one, unless it no longer
// leads to the folder (a file system unmounted lazily leaves a path inside
// the detached mount): then the path the user gave.
std::string ReportedFolder(const platform::Directory& dir, const std::string& given) {
    const std::string resolved = dir.AbsolutePath();
    return dir.IsAt(resolved) ? resolved : given;
}

// Finishes a move that an earlier run in this folder was cut off in, or says
// where one file may now have two names.
void FinishInterruptedMoveOf(const platform::Directory& dir, std::FILE* err) {
    const std::optional<InterruptedMove> move = FinishInterruptedMove(dir);
    if (!move || move->finished)
        return;
    std::string why = move->error != 0 ? std::string(": ") + std::strerror(move->error) : "";
    Complain(err, "warning: an earlier run was cut off while moving " + QuoteName(move->from) +
                      " to " + QuoteName(move->to) + "; both names may be one file" + why +
                      ". Remove one of them once you have checked");
}

bool Write(std::FILE* out, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}

// A report on its way to stdout: what it spills goes out at once, the rest
// when it ends. After a write fails nothing more is written; the failure is
// kept for Report.
class Printed {
  public:
    explicit Printed(std::FILE* out) : out_(out) {}
    Spill spill() {
        return [this](std::string& text) { Put(text); };
    }
    void Put(std::string& text) {
        if (error_ == 0 && !Write(out_, text))
            error_ = errno != 0 ? errno : EIO;
        text.clear();
    }
    int error() const { return error_; }

  private:
    std::FILE* out_;
    int error_ = 0;
};

// Prints the plan or outcome (the rest of it, where `printed` has taken some
// already), then what went wrong around it: a warning about the undo record
// (`recordError`, an errno, 0 for none) and a failure to print. A plan that
// could not be printed has failed; an outcome that could not be printed
// still happened, and keeps its status.
ExitStatus Report(const Options& options, Printed& printed, std::FILE* err, std::string& text,
                  const char* recordProblem, int recordError, ExitStatus status) {
    printed.Put(text);
    const int writeError = printed.error();
    const bool written = writeError == 0;
    if (recordError != 0) {
        Complain(err, std::string("warning: ") + recordProblem + " (in " +
                          QuoteName(UndoStateFolder()) + "): " + std::strerror(recordError));
    }
    if (!written) {
        Complain(err, std::string("cannot write the ") + (options.execute ? "outcome" : "plan") +
                          ": " + std::strerror(writeError));
        if (!options.execute)
            return ExitStatus::Usage;
    }
    return status;
}

bool Matches(const std::vector<std::string>& globs, std::string_view name) {
    if (globs.empty())
        return true;
    const std::string cName(name);
    for (const std::string& glob : globs) {
        if (fnmatch(glob.c_str(), cName.c_str(), 0) == 0)
            return true;
    }
    return false;
}

// The --renumber run on the listed folder: planned as a whole, then carried
// out (or, for a preview, walked against a copy of the folder in memory).
ExitStatus Renumber(const Options& options, std::FILE* out, std::FILE* err,
                    const RowSelection& rows, const platform::Directory& dir,
                    FolderSnapshot snapshot, const RunContext& context, Progress& progress,
                    RunControl* stop) {
    const Naming naming{options.addedName, options.digits, options.start};
    RenumberOutcome outcome;
    if (options.execute) {
        ProgressObserver observer(progress, err);
        // Counted in moves: cycles take one more than their files.
        progress.Begin("renumbering", 0);
        RunJournal journal(dir, &observer);  // every executed run is recorded for undo
        outcome = ExecuteRenumber(rows, dir, std::move(snapshot), naming, journal, stop);
        progress.End();
    } else {
        outcome = PreviewRenumber(rows, dir, std::move(snapshot), naming);
    }
    outcome.folderPath = ReportedFolder(dir, options.folder);
    if (outcome.ending == RenumberEnding::AddedNameRefused) {
        Complain(err, "--name may not hold '/'");
        return ExitStatus::Usage;
    }
    Printed printed(out);
    std::string text;
    if (options.json)
        AppendRenumberJson(text, outcome, context, printed.spill());
    else
        AppendRenumberText(text, outcome, context, printed.spill());
    return Report(options, printed, err, text, "this run could not be recorded for undo",
                  options.execute ? outcome.undoRecordError : 0, ExitStatusOf(outcome));
}

ExitStatus Run(const Options& options, std::FILE* out, std::FILE* err, RunControl* stop) {
    const SortDirection direction =
        options.descending ? SortDirection::Descending : SortDirection::Ascending;
    Progress progress(fileno(err));

    // The list as the window shows it: ordered by date, then by the column
    // asked for (rows equal there by name, the same order every time).
    const std::optional<platform::Directory> opened = OpenFolder(options.folder, err);
    if (!opened)
        return ExitStatus::Usage;
    const platform::Directory& dir = *opened;
    // A run waits for the one before it in this folder to end, and lists
    // the folder as that one left it.
    FolderLock lock;
    if (options.execute) {
        if (!TakeTurn(dir, options.folder, lock, err, stop))
            return ExitStatus::Interrupted;
        FinishInterruptedMoveOf(dir, err);
    }
    // One pass over the folder gives both the list and the run's view of
    // what the folder holds.
    progress.Begin("listing " + QuoteName(options.folder), 0);
    FolderListing listing = ListFolder(dir, direction);
    progress.End();
    if (const int listError = listing.error; listError != 0) {
        // Not entered (mode 0444: names without their files) or not read to
        // its end: a plan from part of the folder would mislead.
        Complain(err, "cannot read folder " + QuoteName(options.folder) + ": " +
                          std::strerror(listError));
        return ExitStatus::Usage;
    }
    FileList& list = listing.list;
    // Only the taken order reads the files, once, before the list is ordered.
    std::optional<CaptureTimes> taken;
    if (options.sortOrder == SortOrder::Taken) {
        progress.Begin("reading capture times", list.Count(), stop);
        taken = ReadCaptureTimes(dir, list, stop);
        progress.End();
        if (!taken) {
            Complain(err, "interrupted while reading capture times; nothing was changed");
            return ExitStatus::Interrupted;
        }
    }
    const CaptureTimes* takenTimes = taken ? &*taken : nullptr;
    if (options.sortOrder != SortOrder::Date)
        SortListBy(list, options.sortOrder, direction, takenTimes);

    std::size_t selected = 0;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        if (Matches(options.only, list.Name(i))) {
            list.SetSelected(i, true);
            ++selected;
        }
    }
    const std::size_t listed = list.Count();
    const RowSelection rows = SelectedRows(list);
    if (options.renumber) {
        return Renumber(options, out, err, rows, dir, std::move(listing.snapshot),
                        RunContext{options, listed, selected, takenTimes}, progress, stop);
    }
    const Naming naming{options.addedName, options.digits, options.start};

    RunOutcome outcome;
    bool warned = false;
    if (options.execute) {
        ProgressObserver observer(progress, err);
        progress.Begin("renaming", selected);
        RunJournal journal(dir, &observer);  // every executed run is recorded for undo
        outcome = ExecuteRun(rows, dir, std::move(listing.snapshot), naming, journal, stop,
                             KeptRows::Compact);
        progress.End();
        warned = observer.warned();
    } else {
        outcome = PreviewRun(rows, dir, std::move(listing.snapshot), naming, KeptRows::Compact);
    }
    outcome.folderPath = ReportedFolder(dir, options.folder);
    if (outcome.ending == RunEnding::FolderNotEntered) {
        Complain(err, CannotOpen(options.folder, outcome.folderError));
        return ExitStatus::Usage;
    }
    if (outcome.ending == RunEnding::AddedNameRefused) {
        Complain(err, "--name may not hold '/'");
        return ExitStatus::Usage;
    }

    const RunContext context{options, listed, selected, takenTimes};
    Printed printed(out);
    std::string text;
    if (options.json)
        AppendRunJson(text, outcome, context, printed.spill());
    else
        AppendRunText(text, outcome, context, printed.spill());
    return Report(options, printed, err, text, "this run could not be recorded for undo",
                  options.execute && !warned ? outcome.undoRecordError : 0, ExitStatusOf(outcome));
}

ExitStatus Undo(const Options& options, std::FILE* out, std::FILE* err, RunControl* stop) {
    const std::optional<platform::Directory> dir = OpenFolder(options.folder, err);
    if (!dir)
        return ExitStatus::Usage;
    FolderLock lock;
    if (options.execute && !TakeTurn(*dir, options.folder, lock, err, stop))
        return ExitStatus::Interrupted;
    UndoOutcome outcome = UndoLastRun(options.folder, options.execute, stop);
    if (outcome.ending != UndoEnding::FolderNotEntered)
        outcome.folderPath = ReportedFolder(*dir, options.folder);
    switch (outcome.ending) {
        case UndoEnding::FolderNotEntered:
            Complain(err, CannotOpen(options.folder, outcome.error));
            return ExitStatus::Usage;
        case UndoEnding::RecordUnreadable:
            Complain(err, DamageText(outcome.run) +
                              "; nothing was moved. It stays until it is dropped with "
                              "korimba-cli --forget " +
                              ShellFolder(outcome.folderPath));
            break;
        case UndoEnding::NotTheFolder:
            Complain(err, FolderText(outcome.folderPath) +
                              " is not the folder that run renamed in (it was moved or replaced "
                              "since); nothing was moved");
            break;
        default:
            break;
    }
    Printed printed(out);
    std::string text;
    if (options.json)
        AppendUndoJson(text, outcome, options.execute);
    else if (outcome.ending != UndoEnding::RecordUnreadable &&
             outcome.ending != UndoEnding::NotTheFolder)
        AppendUndoText(text, outcome, options.execute);
    return Report(options, printed, err, text, "the undo could not keep its progress",
                  outcome.recordError, ExitStatusOf(outcome));
}

ExitStatus History(const Options& options, std::FILE* out, std::FILE* err) {
    const platform::Result<std::vector<RecordedRun>> runs = RunHistory(options.folder);
    if (!runs) {
        Complain(err, CannotOpen(options.folder, runs.error().code()));
        return ExitStatus::Usage;
    }
    const std::optional<platform::Directory> dir = OpenFolder(options.folder, err);
    if (!dir)
        return ExitStatus::Usage;
    std::string text;
    AppendHistoryText(text, ReportedFolder(*dir, options.folder), *runs);
    return Write(out, text) ? ExitStatus::Done : ExitStatus::Usage;
}

ExitStatus Forget(const Options& options, std::FILE* out, std::FILE* err, RunControl* stop) {
    const std::optional<platform::Directory> opened = OpenFolder(options.folder, err);
    if (!opened)
        return ExitStatus::Usage;
    const platform::Directory& dir = *opened;
    FolderLock lock;
    if (!TakeTurn(dir, options.folder, lock, err, stop))
        return ExitStatus::Interrupted;
    const ForgetOutcome forgot = ForgetNewestRun(options.folder);
    const std::string folder = FolderText(dir.AbsolutePath());
    if (!forgot.run) {
        if (forgot.error != 0) {
            Complain(err, CannotOpen(options.folder, forgot.error));
            return ExitStatus::Usage;
        }
        return Write(out, "No run recorded for " + folder + ": nothing to forget.\n")
                   ? ExitStatus::Done
                   : ExitStatus::Usage;
    }
    const RecordedRun& forgotten = *forgot.run;
    if (forgot.error != 0) {
        Complain(err, "cannot drop the undo record " + QuoteName(forgotten.recordPath) + ": " +
                          std::strerror(forgot.error));
        return ExitStatus::SomeFailed;
    }
    const std::string what = forgotten.summary.state == RecordState::Damaged
                                 ? "the damaged record " + QuoteName(forgotten.recordPath)
                                 : "the run of " + RunText(forgotten);
    return Write(out, "Forgot " + what + " in " + folder +
                          "; its files keep their names and can no longer be undone.\n")
               ? ExitStatus::Done
               : ExitStatus::Usage;
}

}  // namespace

ExitStatus RunCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err,
                  RunControl* stop) {
    platform::CodePage::Process();  // takes the locale, for names and for fnmatch

    const auto parsed = ParseOptions(args);
    if (const auto* usage = std::get_if<UsageError>(&parsed)) {
        Complain(err, usage->message);
        return ExitStatus::Usage;
    }
    const Options& options = std::get<Options>(parsed);
    switch (options.mode) {
        case Mode::Help:
            return Write(out, std::string(UsageText())) ? ExitStatus::Done : ExitStatus::Usage;
        case Mode::Version:
            return Write(out, "korimba-cli " KORIMBA_VERSION "\n") ? ExitStatus::Done
                                                                   : ExitStatus::Usage;
        case Mode::Undo:
            return Undo(options, out, err, stop);
        case Mode::History:
            return History(options, out, err);
        case Mode::Forget:
            return Forget(options, out, err, stop);
        case Mode::Run:
            break;
    }
    return Run(options, out, err, stop);
}

}  // namespace korimba::cli
