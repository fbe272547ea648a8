#include "core/job.h"

#include <cerrno>
#include <utility>

namespace korimba {

JobOutcome& FolderJob::Run() {
    if (!Open() || !TakeTurn())
        return outcome_;
    switch (request_.mode) {
        case JobMode::Run:
            if (Rows())
                RunRows();
            break;
        case JobMode::Resequence:
            if (Rows())
                Resequence();
            break;
        case JobMode::Undo:
            Undo();
            break;
        case JobMode::History:
            outcome_.history = RunHistory(*dir_, request_.stateFolder);
            break;
        case JobMode::Forget:
            outcome_.forget = ForgetNewestRun(*dir_, request_.stateFolder);
            break;
    }
    return outcome_;
}

bool FolderJob::Open() {
    platform::Result<platform::Directory> opened = platform::Directory::Open(request_.folder);
    if (!opened) {
        outcome_.ending = JobEnding::FolderNotOpened;
        outcome_.error = opened.error();
        return false;
    }
    dir_.emplace(std::move(opened).value());
    const std::string resolved = dir_->AbsolutePath();
    outcome_.folderPath = dir_->IsAt(resolved) ? resolved : request_.folder;
    return true;
}

bool FolderJob::TakeTurn() {
    // A preview changes nothing: it waits for no one.
    if (request_.mode == JobMode::History ||
        (!request_.execute && request_.mode != JobMode::Forget))
        return true;
    const FolderHistory history = HistoryOf(*dir_, request_.stateFolder);
    // A lock that cannot be had for another reason (no state folder) is gone
    // without: the run then cannot be recorded either, and says so.
    if (platform::ErrnoOf(lock_.Acquire(history, FolderLock::Wait::No)) == EWOULDBLOCK) {
        int waited = EINTR;
        if (!observer_.KeepWaiting() || !observer_.Work([&] {
                waited = platform::ErrnoOf(lock_.Acquire(history, FolderLock::Wait::Yes, {},
                                                         observer_.Begin(JobStep::Waiting)));
            }) ||
            waited == EINTR) {
            outcome_.ending = JobEnding::TurnNotTaken;
            return false;
        }
        waited_ = true;
    }
    if (request_.mode != JobMode::Run && request_.mode != JobMode::Resequence)
        return true;
    // A move an earlier run or undo was cut off in is finished first.
    interrupted_ = FinishInterruptedMove(*dir_, request_.stateFolder);
    if (interrupted_ && !interrupted_->finished)
        observer_.InterruptedMoveLeft(*interrupted_);
    if (const std::optional<ParkedFile> parked = BringBackParkedFile(*dir_, request_.stateFolder))
        observer_.ParkedFileFound(*parked);
    return true;
}

bool FolderJob::Rows() {
    if (request_.handed) {
        // The user chose from what the list showed: where another run had the
        // folder first, or the path leads elsewhere now, that is not what is
        // there.
        if (waited_) {
            outcome_.ending = JobEnding::ChangedWhileWaiting;
            return false;
        }
        const platform::Result<platform::FolderIdentity> identity = platform::IdentityOf(*dir_);
        if (!request_.listedFrom || !identity || *identity != *request_.listedFrom) {
            outcome_.ending = JobEnding::FolderReplaced;
            return false;
        }
        SelectRows(*request_.handed,
                   request_.companions && ListedFolderIgnoresCase(*dir_, *request_.handed),
                   request_.taken);
        return true;
    }
    // One pass over the folder gives both the list and the job's view of
    // what the folder holds.
    platform::Result<void> listed = platform::Result<void>();
    bool chosen = false;
    std::vector<std::string> parked;
    if (!observer_.Work([&] {
            RunControl* control = observer_.Begin(JobStep::Listing);
            listed = ListFolder(outcome_.listed, *dir_,
                                {request_.direction, &snapshot_, control, 0, &parked});
            // Not entered (mode 0444: names without their files) or not read
            // to its end: rows from part of the folder would mislead.
            chosen = listed && observer_.ChooseRows(outcome_.listed, *dir_);
        })) {
        outcome_.ending = JobEnding::Declined;
        return false;
    }
    if (!listed) {
        outcome_.ending = JobEnding::NotListed;
        outcome_.error = listed.error();
        return false;
    }
    // The one the record knows is brought back by a run (or said to stay).
    if (const std::optional<std::string> known = RecordedParkedName(*dir_, request_.stateFolder))
        std::erase(parked, *known);
    if (!parked.empty())
        observer_.ParkedFilesListed(parked);
    if (!chosen) {
        outcome_.ending = JobEnding::RowsNotChosen;
        return false;
    }
    SelectRows(outcome_.listed, snapshot_.IgnoresCase(), observer_.CaptureTimesRead());
    return true;
}

void FolderJob::SelectRows(const FileList& list, bool ignoresCase, const CaptureTimes* taken) {
    if (!request_.companions ||
        (request_.mode != JobMode::Run && request_.mode != JobMode::Resequence)) {
        rows_ = SelectedRows(list);
        return;
    }
    groups_ = FileGroups::Find(list, {ignoresCase, taken});
    rows_ = RowSelection(list, *groups_);
}

bool FolderJob::DeclinedUnrecorded(std::size_t room) {
    // Every executed run is recorded for undo. Where it cannot be, the front
    // end decides before anything moves whether to go on without.
    journal_.emplace(*dir_, &observer_, request_.stateFolder);
    if (const int unrecorded = platform::ErrnoOf(journal_->Open(room));
        unrecorded != 0 && !observer_.GoOnUnrecorded(unrecorded)) {
        outcome_.ending = JobEnding::Declined;
        return true;
    }
    return false;
}

void FolderJob::RunRows() {
    const Naming& naming = request_.naming;
    if (!request_.execute) {
        // What the run would find of a move cut off half way, found without
        // changing anything.
        interrupted_ = LookAtInterruptedMove(*dir_, request_.stateFolder);
        if (interrupted_ && !interrupted_->oneFile)
            observer_.InterruptedMoveLeft(*interrupted_);
        observer_.Work([&] {
            if (request_.handed)
                snapshot_ = FolderSnapshot::Take(*dir_);
            MarkInterruptedMove(snapshot_, interrupted_);
            outcome_.run = PreviewRun(rows_, *dir_, std::move(snapshot_), naming, request_.kept);
        });
        outcome_.run.folderPath = outcome_.folderPath;
        return;
    }
    if (!rows_.empty() && !IsAddedNameRefused(naming.addedName) &&
        DeclinedUnrecorded(RecordRoom(rows_, naming)))
        return;
    if (!journal_)
        journal_.emplace(*dir_, &observer_, request_.stateFolder);
    const bool ran = observer_.Work([&] {
        RunControl* control = observer_.Begin(JobStep::Renaming);
        if (control)
            control->Report(0, rows_.size(), {});
        // Rows handed in are walked against what the folder holds now, not
        // when the list was made.
        if (request_.handed)
            snapshot_ = FolderSnapshot::Take(*dir_);
        MarkInterruptedMove(snapshot_, interrupted_);
        outcome_.run = ExecuteRun(rows_, *dir_, std::move(snapshot_), naming, *journal_, control,
                                  request_.kept);
        // On a stop at a name that would not change (or a refused name)
        // nothing is rebuilt: the list keeps its rows and selection.
        const RunEnding ending = outcome_.run.ending;
        if (ending == RunEnding::Completed || ending == RunEnding::Cancelled ||
            ending == RunEnding::FolderLost)
            Rebuild();
    });
    if (!ran)
        outcome_.ending = JobEnding::Declined;
    outcome_.run.folderPath = outcome_.folderPath;
}

void FolderJob::Resequence() {
    const Naming& naming = request_.naming;
    if (IsAddedNameRefused(naming.addedName)) {
        outcome_.resequence.ending = ResequenceEnding::AddedNameRefused;
        return;
    }
    std::optional<ResequencePlan> plan;
    bool stopped = false;
    // The folder is read whole for the plan: long work on a large one, which
    // a stop gives up before anything is asked or moved.
    if (!observer_.Work([&] {
            const RunControl* control = observer_.Begin(JobStep::Listing);
            if (request_.handed)
                snapshot_ = FolderSnapshot::Take(*dir_);
            plan = PlanResequence(snapshot_, rows_, naming.addedName, naming.digits, naming.start);
            stopped = control != nullptr && control->StopRequested();
        }) ||
        stopped) {
        outcome_.ending = JobEnding::Declined;
        return;
    }
    if (!request_.execute) {
        observer_.Work([&] {
            outcome_.resequence = PreviewResequence(std::move(*plan), *dir_, std::move(snapshot_));
        });
        outcome_.resequence.folderPath = outcome_.folderPath;
        return;
    }
    if (!observer_.ConfirmPlan(*plan)) {
        outcome_.ending = JobEnding::Declined;
        return;
    }
    if (!rows_.empty() && DeclinedUnrecorded(RecordRoom(*plan)))
        return;
    if (!journal_)
        journal_.emplace(*dir_, &observer_, request_.stateFolder);
    const bool ran = observer_.Work([&] {
        RunControl* control = observer_.Begin(JobStep::Resequencing);
        if (control)
            control->Report(0, plan->steps.size(), {});  // counted in moves
        outcome_.resequence =
            ExecuteResequence(std::move(*plan), *dir_, std::move(snapshot_), *journal_, control);
        if (outcome_.resequence.ending != ResequenceEnding::Conflicts)
            Rebuild();
    });
    if (!ran)
        outcome_.ending = JobEnding::Declined;
    outcome_.resequence.folderPath = outcome_.folderPath;
}

void FolderJob::Undo() {
    std::optional<RecordedRun> run;
    if (request_.execute) {
        run = RunToUndo(*dir_, request_.stateFolder);
        if (!run) {
            outcome_.undo.folderPath = outcome_.folderPath;
            return;  // NothingToUndo
        }
        if (!observer_.ConfirmUndo(*run)) {
            outcome_.ending = JobEnding::Declined;
            return;
        }
    }
    const bool ran = observer_.Work([&] {
        RunControl* control = observer_.Begin(JobStep::Undoing);
        // The progress counts the moves to take back from its first moment,
        // while the record is read again before the first of them.
        if (control && run)
            control->Report(0, static_cast<std::size_t>(run->summary.covered), {});
        outcome_.undo = UndoLastRun(*dir_, request_.execute, control, request_.stateFolder);
        if (request_.execute)
            Rebuild();
    });
    if (!ran)
        outcome_.ending = JobEnding::Declined;
    outcome_.undo.folderPath = outcome_.folderPath;
}

void FolderJob::Rebuild() {
    if (!request_.rebuild)
        return;
    // Each file looked at afresh: the list shows what the folder holds now.
    FileList fresh;
    InsertListColumns(fresh);
    const platform::Result<void> listed =
        ListFolder(fresh, *dir_, {request_.direction, nullptr, observer_.Begin(JobStep::Listing)});
    if (!listed)
        outcome_.rebuildError = listed.error();
    outcome_.rebuilt = std::move(fresh);
    if (const platform::Result<platform::FolderIdentity> identity = platform::IdentityOf(*dir_))
        outcome_.identity = *identity;
}

FolderListed ListFolderAt(FileList& list, const std::string& path, SortDirection direction,
                          RunControl* control) {
    FolderListed result{platform::Result<void>(), std::nullopt, {}};
    const platform::Result<platform::Directory> dir = platform::Directory::Open(path);
    if (!dir) {
        list.DeleteAll();  // a folder that cannot be entered leaves no rows
        result.listed = dir.error();
        return result;
    }
    result.listed = ListFolder(list, *dir, {direction, nullptr, control, 0, &result.parked});
    // The one the record knows, the next run brings back.
    if (!result.parked.empty()) {
        if (const std::optional<std::string> known = RecordedParkedName(*dir))
            std::erase(result.parked, *known);
    }
    if (const platform::Result<platform::FolderIdentity> identity = platform::IdentityOf(*dir))
        result.identity = *identity;
    return result;
}

}  // namespace korimba
