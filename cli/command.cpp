#include "cli/command.h"

#include <fnmatch.h>

#include <cerrno>
#include <cstring>
#include <variant>

#include "cli/options.h"
#include "cli/progress.h"
#include "cli/report.h"
#include "cli/text.h"
#include "core/control_ids.h"
#include "core/extra_orders.h"
#include "core/listing.h"
#include "core/ordering.h"
#include "core/renumber.h"
#include "core/run.h"
#include "core/undo.h"
#include "platform/code_page.h"
#include "platform/directory.h"

#ifndef KORIMBA_VERSION
#define KORIMBA_VERSION "unknown"
#endif

namespace korimba::cli {
namespace {

// Counts the moves of a run for the progress line.
class ProgressObserver final : public MoveObserver {
  public:
    explicit ProgressObserver(Progress& progress) : progress_(progress) {}
    void BeforeMove(const std::string&, const std::string&) override {}
    void AfterMove(const std::string&, const std::string&, int) override { progress_.Advance(); }

  private:
    Progress& progress_;
};

std::string Quote(std::string_view name) {
    return QuoteName(name, platform::CodePage::Process());
}

void Complain(std::FILE* err, const std::string& message) {
    std::fprintf(err, "korimba-cli: %s\n", message.c_str());
}

std::string CannotOpen(const std::string& folder, int error) {
    return "cannot open folder " + Quote(folder) + ": " + std::strerror(error);
}

bool Write(std::FILE* out, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}

// Prints the plan or outcome, then what went wrong around it: a warning
// about the undo record (`recordError`, an errno, 0 for none) and a failure
// to print. A plan that could not be printed has failed; an outcome that
// could not be printed still happened, and keeps its status.
int Report(const Options& options, std::FILE* out, std::FILE* err, const std::string& text,
           const char* recordProblem, int recordError, int status) {
    const bool written = Write(out, text);
    const int writeError = errno;
    if (recordError != 0) {
        Complain(err, std::string("warning: ") + recordProblem + " (in " +
                          Quote(UndoStateFolder()) + "): " + std::strerror(recordError));
    }
    if (!written) {
        Complain(err, std::string("cannot write the ") + (options.execute ? "outcome" : "plan") +
                          ": " + std::strerror(writeError));
        if (!options.execute)
            return kExitUsage;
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
int Renumber(const Options& options, std::FILE* out, std::FILE* err, const FileList& list,
             const platform::Directory& dir, FolderSnapshot snapshot, const RunContext& context,
             Progress& progress) {
    RenumberOutcome outcome;
    if (options.execute) {
        ProgressObserver observer(progress);
        // Counted in moves: cycles take one more than their files.
        progress.Begin("renumbering", 0);
        outcome = ExecuteRenumber(list, dir, std::move(snapshot), options.addedName, options.digits,
                                  options.start, &observer);
        progress.End();
    } else {
        outcome = PreviewRenumber(list, dir, std::move(snapshot), options.addedName, options.digits,
                                  options.start);
    }
    if (outcome.ending == RenumberEnding::AddedNameRefused) {
        Complain(err, "--name may not hold '/'");
        return kExitUsage;
    }
    std::string text;
    if (options.json)
        AppendRenumberJson(text, outcome, context);
    else
        AppendRenumberText(text, outcome, context);
    return Report(options, out, err, text, "this run could not be recorded for undo",
                  options.execute ? outcome.undoRecordError : 0, ExitStatus(outcome));
}

int Run(const Options& options, std::FILE* out, std::FILE* err) {
    sortDirection = options.descending ? IDC_DESCENDING : IDC_ASCENDING;
    Progress progress(fileno(err));

    // The list as the window shows it: ordered by date, then by the column
    // asked for (rows equal there by name, the same order every time).
    int openError = 0;
    const platform::Directory dir = platform::Directory::Open(options.folder, openError);
    if (!dir.isOpen()) {
        Complain(err, CannotOpen(options.folder, openError));
        return kExitUsage;
    }
    // One pass over the folder gives both the list and the run's view of
    // what the folder holds.
    FileList list;
    FolderSnapshot snapshot;
    progress.Begin("listing " + Quote(options.folder), 0);
    const int listError = RefreshFileList(list, dir, {}, &snapshot);
    progress.End();
    if (listError != 0) {
        // Not entered (mode 0444: names without their files) or not read to
        // its end: a plan from part of the folder would mislead.
        Complain(err,
                 "cannot read folder " + Quote(options.folder) + ": " + std::strerror(listError));
        return kExitUsage;
    }
    if (options.sortColumn != kColumnDate)
        SortListBy(list, options.sortColumn);

    std::size_t selected = 0;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        if (Matches(options.only, list.Text(i, kColumnFile))) {
            list.SetSelected(i, true);
            ++selected;
        }
    }
    const std::size_t listed = list.Count();
    if (options.renumber) {
        return Renumber(options, out, err, list, dir, std::move(snapshot),
                        RunContext{options, listed, selected}, progress);
    }

    RunOutcome outcome;
    if (options.execute) {
        ProgressObserver observer(progress);
        progress.Begin("renaming", selected);
        outcome = ExecuteSelected(list, dir, std::move(snapshot), options.addedName, options.digits,
                                  &observer, options.start);
        progress.End();
    } else {
        outcome = PreviewSelected(list, dir, std::move(snapshot), options.addedName, options.digits,
                                  options.start);
    }
    if (outcome.ending == RunEnding::FolderNotEntered) {
        Complain(err, CannotOpen(options.folder, outcome.folderError));
        return kExitUsage;
    }
    if (outcome.ending == RunEnding::AddedNameRefused) {
        Complain(err, "--name may not hold '/'");
        return kExitUsage;
    }

    const RunContext context{options, listed, selected};
    std::string text;
    if (options.json)
        AppendRunJson(text, outcome, context);
    else
        AppendRunText(text, outcome, context);
    return Report(options, out, err, text, "this run could not be recorded for undo",
                  options.execute ? outcome.undoRecordError : 0, ExitStatus(outcome));
}

int Undo(const Options& options, std::FILE* out, std::FILE* err) {
    const UndoOutcome outcome = UndoLastRun(options.folder, options.execute);
    if (outcome.ending == UndoEnding::FolderNotEntered) {
        Complain(err, CannotOpen(options.folder, outcome.error));
        return kExitUsage;
    }
    if (outcome.ending == UndoEnding::RecordUnreadable) {
        Complain(err, "the undo record of " + Quote(options.folder) +
                          " cannot be read: " + std::strerror(outcome.error));
    }
    std::string text;
    if (options.json)
        AppendUndoJson(text, outcome, options.execute);
    else if (outcome.ending != UndoEnding::RecordUnreadable)
        AppendUndoText(text, outcome, options.execute);
    return Report(options, out, err, text, "the undo record could not be updated",
                  outcome.recordError, ExitStatus(outcome));
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    platform::CodePage::Process();  // takes the locale, for names and for fnmatch

    const auto parsed = ParseOptions(args);
    if (const auto* usage = std::get_if<UsageError>(&parsed)) {
        Complain(err, usage->message);
        return kExitUsage;
    }
    const Options& options = std::get<Options>(parsed);
    switch (options.mode) {
        case Mode::Help:
            return Write(out, std::string(UsageText())) ? kExitDone : kExitUsage;
        case Mode::Version:
            return Write(out, "korimba-cli " KORIMBA_VERSION "\n") ? kExitDone : kExitUsage;
        case Mode::Undo:
            return Undo(options, out, err);
        case Mode::Run:
            break;
    }
    return Run(options, out, err);
}

}  // namespace korimba::cli
