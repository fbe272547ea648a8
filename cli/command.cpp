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
#include "core/folder/capture_reading.h"
#include "core/folder/exif_fields.h"
#include "core/folder/extra_orders.h"
#include "core/folder/ordering.h"
#include "core/job.h"
#include "platform/code_page.h"
#include "platform/directory.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "version.h"

namespace korimba::cli {
namespace {

void Complain(std::FILE* err, const std::string& message) {
    // Where stderr takes nothing there is no one left to tell.
    std::fprintf(err, "korimba-cli: %s\n", message.c_str());
}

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

// How a command ends: its exit status, and the errors RunCli says on stderr
// before it ends (warnings are said as they happen).
struct Ending {
    ExitStatus status;
    std::vector<std::string> errors;
};

// korimba-cli's side of a job: says that it waits and where a move was left
// half made, shows the progress line, warns where the run goes unrecorded,
// and orders and selects the listed rows (--sort, --descending, --only).
class CliJob final : public JobObserver {
  public:
    CliJob(const Options& options, std::FILE* err, RunControl* stop)
        : options_(options), err_(err), stop_(stop), progress_(fileno(err)) {}

    bool KeepWaiting() override {
        Complain(err_,
                 "waiting for another run or undo in " + QuoteName(options_.folder) + " to end");
        return true;
    }
    RunControl* Begin(JobStep step) override {
        progress_.End();
        switch (step) {
            case JobStep::Listing:
                progress_.Begin("listing " + QuoteName(options_.folder), 0);
                return nullptr;  // a listing goes to its end
            case JobStep::Renaming:
                progress_.Begin("renaming", selected_);
                break;
            case JobStep::Resequencing:
                progress_.Begin("renumbering", 0);  // counted in moves: a cycle takes one more
                break;
            case JobStep::Waiting:
            case JobStep::Undoing:
                break;
        }
        return stop_;
    }
    void InterruptedMoveLeft(const InterruptedMove& move) override {
        const std::string why =
            move.error != 0 ? std::string(" (") + std::strerror(move.error) + ")" : "";
        Complain(err_, "warning: an earlier run or undo was cut off while moving " +
                           QuoteName(move.from) + " to " + QuoteName(move.to) +
                           "; both names may be one file" + why +
                           ", so neither is renamed. Undo, or remove one of them once you have "
                           "checked");
    }
    void ParkedFileFound(const ParkedFile& file) override {
        const std::string parked =
            "a file that a cut-off renumbering left under the temporary name " +
            QuoteName(file.parked) + " (it was " + QuoteName(file.oldName) + ")";
        if (!file.placedAt.empty()) {
            Complain(err_, "note: " + parked + " is now named " + QuoteName(file.placedAt));
            return;
        }
        const std::string why =
            file.error != 0 ? std::strerror(file.error) : std::string("its names are taken");
        Complain(err_, "warning: " + parked + " stays so: " + why +
                           ". Undo, or give it the name you want");
    }
    void ParkedFilesListed(const std::vector<std::string>& names) override {
        for (const std::string& name : names) {
            Complain(err_, "note: " + QuoteName(name) +
                               " is a file parked by a renumbering that was cut off; give it "
                               "the name you want");
        }
    }
    bool ChooseRows(FileList& list, const platform::Directory& dir) override {
        progress_.End();
        // Only the taken order reads the files, once, before the list is
        // ordered (by date already; then by the column asked for, rows equal
        // there by name, the same order every time).
        if (options_.sortOrder == SortOrder::Taken) {
            progress_.Begin("reading capture times", list.Count(), stop_);
            taken_ = ReadCaptureTimes(dir, list, stop_);
            progress_.End();
            if (!taken_)
                return false;
        }
        if (options_.sortOrder != SortOrder::Date)
            SortListBy(list, options_.sortOrder, Direction(options_), Taken());
        for (std::size_t i = 0; i < list.Count(); ++i) {
            if (Matches(options_.only, list.Name(i))) {
                list.SetSelected(i, true);
                ++selected_;
            }
        }
        listed_ = list.Count();
        return true;
    }
    const CaptureTimes* CaptureTimesRead() const override { return Taken(); }
    bool GoOnUnrecorded(int error) override {
        warned_ = true;
        Complain(err_, "warning: this run will not be recorded for undo (in " +
                           QuoteName(UndoStateFolder()) + "): " + std::strerror(error));
        return true;
    }
    void AfterMove(const std::string&, const std::string&, int) override { progress_.Advance(); }

    void End() { progress_.End(); }
    RunContext Context() const { return {options_, listed_, selected_, Taken()}; }
    // The record error to warn of after the report: none where said before.
    int RecordErrorToSay(int recordError) const {
        return options_.execute && !warned_ ? recordError : 0;
    }
    static SortDirection Direction(const Options& options) {
        return options.descending ? SortDirection::Descending : SortDirection::Ascending;
    }

  private:
    const CaptureTimes* Taken() const { return taken_ ? &*taken_ : nullptr; }

    const Options& options_;
    std::FILE* err_;
    RunControl* stop_;
    Progress progress_;
    std::optional<CaptureTimes> taken_;
    std::size_t listed_ = 0;
    std::size_t selected_ = 0;
    bool warned_ = false;
};

JobOutcome& RunJob(FolderJob& job, CliJob& observer) {
    JobOutcome& outcome = job.Run();
    observer.End();
    return outcome;
}

JobRequest RequestOf(const Options& options, JobMode mode) {
    JobRequest request;
    request.mode = mode;
    request.folder = options.folder;
    request.execute = options.execute;
    request.naming = Naming{options.addedName, options.digits, options.start};
    request.direction = CliJob::Direction(options);
    request.kept = KeptRows::Compact;  // the listed rows live as long as the job
    request.companions = options.companions;
    return request;
}

// Where a job ended before its run, renumbering or undo: how the command
// ends.
std::optional<Ending> Unfinished(const JobOutcome& outcome, const Options& options) {
    switch (outcome.ending) {
        case JobEnding::Done:
            return std::nullopt;
        case JobEnding::FolderNotOpened:
            return Ending{ExitStatus::Usage, {CannotOpen(options.folder, outcome.error->code())}};
        case JobEnding::NotListed:
            // Not entered (mode 0444: names without their files) or not read
            // to its end: a plan from part of the folder would mislead.
            return Ending{ExitStatus::Usage,
                          {"cannot read folder " + QuoteName(options.folder) + ": " +
                           outcome.error->Message()}};
        case JobEnding::TurnNotTaken:
            return Ending{ExitStatus::Interrupted,
                          {"interrupted while waiting; nothing was changed"}};
        case JobEnding::RowsNotChosen:
            return Ending{ExitStatus::Interrupted,
                          {"interrupted while reading capture times; nothing was changed"}};
        case JobEnding::ChangedWhileWaiting:  // rows are never handed in here
        case JobEnding::FolderReplaced:
        case JobEnding::Declined:  // and no hook says no
            break;
    }
    return Ending{ExitStatus::Interrupted, {"interrupted; nothing was changed"}};
}

// Prints the plan or outcome (the rest of it, where `printed` has taken some
// already), then warns where the record for undo could not be kept
// (`recordError`, an errno, 0 for none). A plan that could not be printed has
// failed; an outcome that could not be printed still happened, and keeps its
// status.
Ending Report(const Options& options, Printed& printed, std::FILE* err, std::string& text,
              const char* recordProblem, int recordError, ExitStatus status) {
    printed.Put(text);
    if (recordError != 0) {
        Complain(err, std::string("warning: ") + recordProblem + " (in " +
                          QuoteName(UndoStateFolder()) + "): " + std::strerror(recordError));
    }
    if (printed.error() == 0)
        return {status, {}};
    return {options.execute ? status : ExitStatus::Usage,
            {std::string("cannot write the ") + (options.execute ? "outcome" : "plan") + ": " +
             std::strerror(printed.error())}};
}

constexpr char kRunUnrecorded[] = "this run could not be recorded for undo";

// The report of a plain run or a renumbering: `append` writes it as text
// or JSON.
template <typename Outcome, typename Append>
Ending ReportRun(const Options& options, std::FILE* out, std::FILE* err, const CliJob& observer,
                 const Outcome& outcome, Append&& append) {
    Printed printed(out);
    std::string text;
    append(text, outcome, observer.Context(), printed.spill());
    return Report(options, printed, err, text, kRunUnrecorded,
                  observer.RecordErrorToSay(outcome.recordError), ExitStatusOf(outcome));
}

const Ending kNameRefused{ExitStatus::Usage, {"--name may not hold '/'"}};

// The run, or with --renumber the renumbering, of the listed folder: planned,
// then previewed or (with --execute) carried out.
Ending Run(const Options& options, std::FILE* out, std::FILE* err, RunControl* stop) {
    if (options.sortOrder == SortOrder::Taken) {
        if (const platform::Result<void> ready = PrepareCaptureTimeReading(); !ready) {
            return Ending{ExitStatus::Usage,
                          {std::string("cannot read capture times: ") + kExifHelperProgram + ": " +
                           ready.error().Message()}};
        }
    }
    CliJob observer(options, err, stop);
    FolderJob job(RequestOf(options, options.renumber ? JobMode::Resequence : JobMode::Run),
                  observer);
    const JobOutcome& outcome = RunJob(job, observer);
    if (std::optional<Ending> unfinished = Unfinished(outcome, options))
        return *unfinished;
    if (options.renumber) {
        if (outcome.resequence.ending == ResequenceEnding::AddedNameRefused)
            return kNameRefused;
        return ReportRun(options, out, err, observer, outcome.resequence,
                         options.json ? AppendResequenceJson : AppendResequenceText);
    }
    if (outcome.run.ending == RunEnding::AddedNameRefused)
        return kNameRefused;
    return ReportRun(options, out, err, observer, outcome.run,
                     options.json ? AppendRunJson : AppendRunText);
}

Ending Undo(const Options& options, std::FILE* out, std::FILE* err, RunControl* stop) {
    CliJob observer(options, err, stop);
    FolderJob job(RequestOf(options, JobMode::Undo), observer);
    const JobOutcome& jobOutcome = RunJob(job, observer);
    if (std::optional<Ending> unfinished = Unfinished(jobOutcome, options))
        return *unfinished;
    const UndoOutcome& outcome = jobOutcome.undo;
    std::vector<std::string> problems;
    if (outcome.ending == UndoEnding::FolderNotEntered)
        return {ExitStatus::Usage, {CannotOpen(options.folder, outcome.error)}};
    if (outcome.ending == UndoEnding::RecordUnreadable) {
        problems.push_back(DamageText(outcome.run) +
                           "; nothing was moved. It stays until it is dropped with "
                           "korimba-cli --forget " +
                           ShellFolder(outcome.folderPath));
    } else if (outcome.ending == UndoEnding::NotTheFolder) {
        problems.push_back(FolderText(outcome.folderPath) +
                           " is not the folder that run renamed in (it was moved or replaced "
                           "since); nothing was moved");
    }
    Printed printed(out);
    std::string text;
    if (options.json)
        AppendUndoJson(text, outcome, options.execute);
    else if (problems.empty())
        AppendUndoText(text, outcome, options.execute);
    Ending ending = Report(options, printed, err, text, "the undo could not keep its progress",
                           outcome.recordError, ExitStatusOf(outcome));
    problems.insert(problems.end(), ending.errors.begin(), ending.errors.end());
    ending.errors = std::move(problems);
    return ending;
}

// Where a command's only output could not be written it has failed.
Ending Written(std::FILE* out, const std::string& text) {
    return {Write(out, text) ? ExitStatus::Done : ExitStatus::Usage, {}};
}

Ending History(const Options& options, std::FILE* out, std::FILE* err, RunControl* stop) {
    CliJob observer(options, err, stop);
    FolderJob job(RequestOf(options, JobMode::History), observer);
    const JobOutcome& outcome = RunJob(job, observer);
    if (std::optional<Ending> unfinished = Unfinished(outcome, options))
        return *unfinished;
    std::string text;
    AppendHistoryText(text, outcome.folderPath, outcome.history);
    return Written(out, text);
}

Ending Forget(const Options& options, std::FILE* out, std::FILE* err, RunControl* stop) {
    CliJob observer(options, err, stop);
    FolderJob job(RequestOf(options, JobMode::Forget), observer);
    const JobOutcome& outcome = RunJob(job, observer);
    if (std::optional<Ending> unfinished = Unfinished(outcome, options))
        return *unfinished;
    const std::string folder = FolderText(outcome.folderPath);
    if (!outcome.forget.run)
        return Written(out, "No run recorded for " + folder + ": nothing to forget.\n");
    const RecordedRun& forgotten = *outcome.forget.run;
    if (outcome.forget.error != 0) {
        return {ExitStatus::SomeFailed,
                {"cannot drop the undo record " + QuoteName(forgotten.recordPath) + ": " +
                 std::strerror(outcome.forget.error)}};
    }
    const std::string what = forgotten.summary.state == RecordState::Damaged
                                 ? "the damaged record " + QuoteName(forgotten.recordPath)
                                 : "the run of " + RunText(forgotten);
    return Written(out, "Forgot " + what + " in " + folder +
                            "; its files keep their names and can no longer be undone.\n");
}

Ending Command(const std::vector<std::string>& args, std::FILE* out, std::FILE* err,
               RunControl* stop) {
    const auto parsed = ParseOptions(args);
    if (const auto* usage = std::get_if<UsageError>(&parsed))
        return {ExitStatus::Usage, {usage->message}};
    const Options& options = std::get<Options>(parsed);
    switch (options.mode) {
        case Mode::Help:
            return Written(out, std::string(UsageText()));
        case Mode::Version:
            return Written(out, "korimba-cli " KORIMBA_VERSION "\n");
        case Mode::Undo:
            return Undo(options, out, err, stop);
        case Mode::History:
            return History(options, out, err, stop);
        case Mode::Forget:
            return Forget(options, out, err, stop);
        case Mode::Run:
            break;
    }
    return Run(options, out, err, stop);
}

}  // namespace

ExitStatus RunCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err,
                  RunControl* stop) {
    platform::CodePage::Process();  // takes the locale, for names and for fnmatch
    const Ending ending = Command(args, out, err, stop);
    for (const std::string& error : ending.errors)
        Complain(err, error);
    return ending.status;
}

}  // namespace korimba::cli
