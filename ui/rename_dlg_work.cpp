// The dialog's long work: the run, undo and the listing, each on a thread of
// its own through LongWork. The work reads only what was copied for it (the
// folder, the added name) and the selected rows of the dialog's list, which
// no one changes while the work goes on (the window takes no input), and
// writes a list of its own; the dialog's list, which the window paints
// meanwhile, is replaced once the work has ended, as one reset of the model.
#include <cerrno>
#include <functional>
#include <optional>
#include <utility>

#include "core/job.h"
#include "platform/memory.h"
#include "ui/file_list_model.h"
#include "ui/long_work.h"
#include "ui/rename_dlg.h"
#include "ui/strings.h"

namespace korimba::ui {

FileList CRenameDlg::EmptyList() const {
    FileList fresh;
    for (const ListColumn& column : list_.Columns())
        fresh.InsertColumn(column);
    return fresh;
}

void CRenameDlg::ReplaceList(FileList& fresh) {
    model_->Reset([&] { list_ = std::move(fresh); });
}

// The window's side of a job: its long parts run as LongWork, with the
// progress window after half a second, on a thread of their own; what the
// user decides is asked in boxes on the window's thread, between them.
class CRenameDlg::WindowJob final : public JobObserver {
  public:
    explicit WindowJob(CRenameDlg& dlg) : dlg_(dlg) {}

    bool Work(const std::function<void()>& work) override {
        return dlg_.work_->Run([&](LongWork::Steps& steps) {
            steps_ = &steps;
            work();
            steps_ = nullptr;
        });
    }
    RunControl* Begin(JobStep step) override {
        return steps_ != nullptr ? &steps_->Begin(KindOf(step)) : nullptr;
    }
    bool KeepWaiting() override {
        return dlg_.prompter_->Question(&dlg_, ApplicationTitle(), text::Q(text::kWaitForOtherRun));
    }
    bool GoOnUnrecorded(int error) override {
        dlg_.unrecordedAccepted_ = dlg_.prompter_->Question(
            &dlg_, ApplicationTitle(), text::Q(text::kRunUnrecordedAsk).arg(ReasonText(error)));
        return dlg_.unrecordedAccepted_;
    }
    bool ConfirmUndo(const RecordedRun& run) override { return dlg_.AskToUndo(run); }

  private:
    static WorkKind KindOf(JobStep step) {
        switch (step) {
            case JobStep::Waiting:
                return WorkKind::Waiting;
            case JobStep::Listing:
                return WorkKind::Listing;
            case JobStep::Undoing:
                return WorkKind::Undoing;
            case JobStep::Renaming:
            case JobStep::Renumbering:
                break;
        }
        return WorkKind::Renaming;
    }

    CRenameDlg& dlg_;
    LongWork::Steps* steps_ = nullptr;  // while a long part runs
};

JobRequest CRenameDlg::RequestFor(JobMode mode, Naming naming) const {
    JobRequest request;
    request.mode = mode;
    request.folder = settings_.executeFolder;
    request.execute = true;
    request.naming = std::move(naming);
    request.direction = SortDirectionOf(sortDirection);
    // The rows the user selected, walked as they are: no one changes the
    // list while the job goes on (the window takes no input).
    if (mode != JobMode::Undo) {
        request.handed = &list_;
        request.listedFrom = listedFolder_;
    }
    request.rebuild = true;
    return request;
}

void CRenameDlg::ListWorkingFolder() {
    // The list it replaces (on a large folder, tens of megabytes, freed in
    // the arena of the thread that listed it) goes back to the system.
    const platform::ReturnFreeMemoryAfter giveBack;
    FileList fresh = EmptyList();
    const std::string folder = settings_.executeFolder;
    const SortDirection direction = SortDirectionOf(sortDirection);
    FolderListed listed{platform::Result<void>(), std::nullopt};
    // A folder that cannot be entered leaves the list empty, silently.
    const bool ran = work_->Run([&](LongWork::Steps& steps) {
        listed = ListFolderAt(fresh, folder, direction, &steps.Begin(WorkKind::Listing));
    });
    if (!ran)
        return;
    ReplaceList(fresh);
    listedFolder_ = listed.identity;
    if (CloseAfterWork())
        return;
    if (platform::ErrnoOf(listed.listed) != ECANCELED)
        return;
    if (isVisible()) {
        ShowListingCancelled();
        return;
    }
    // Cancelled at start-up: the box shows over the dialog once it is up.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!closing_)
                ShowListingCancelled();
        },
        Qt::QueuedConnection);
}

void CRenameDlg::RunSelectedFiles(const std::string& addedName, int digits) {
    const platform::ReturnFreeMemoryAfter giveBack;  // the run's outcome, the old list
    listView_->StoreSelection(list_);
    const bool wasListed = listedFolder_.has_value();
    unrecordedAccepted_ = false;
    WindowJob hooks(*this);
    FolderJob job(RequestFor(JobMode::Run, Naming{addedName, digits}), hooks);
    JobOutcome& outcome = job.Run();
    // On a stop at a name that would not change, the list keeps its rows
    // and selection; else, as after a sort, the scroll position stays where
    // the rows are as many as before.
    if (outcome.rebuilt)
        ChangeList([&] { list_ = std::move(*outcome.rebuilt); });
    if (CloseAfterWork())
        return;
    switch (outcome.ending) {
        case JobEnding::Done:
            break;
        case JobEnding::ChangedWhileWaiting:
            // The other run has changed the folder: what the list shows and
            // the user chose from is not what is there.
            ListWorkingFolder();
            prompter_->Warning(this, ApplicationTitle(), text::Q(text::kFolderChangedWhileWaiting),
                               {});
            return;
        case JobEnding::FolderReplaced:
            // The path leads elsewhere now (the folder was moved away, a link
            // put in its place): the list shows what it holds now.
            ListWorkingFolder();
            if (wasListed)
                prompter_->Warning(this, ApplicationTitle(), text::Q(text::kFolderChanged), {});
            return;
        default:
            return;  // silent, as every failure to enter the folder is
    }
    ShowRunOutcome(outcome.run);
    if (outcome.rebuildError && outcome.rebuildError->code() == ECANCELED)
        ShowListingCancelled();
}

void CRenameDlg::OnUndoLastRun() {
    if (work_->Busy())
        return;
    const platform::ReturnFreeMemoryAfter giveBack;  // the old list
    WindowJob hooks(*this);
    FolderJob job(RequestFor(JobMode::Undo, {}), hooks);
    JobOutcome& done = job.Run();
    // Only an undo that went its way lists the folder afresh; nothing to
    // undo, a damaged record or a question answered no leave all as it was.
    if (!done.rebuilt) {
        CloseAfterWork();
        return;
    }
    ReplaceList(*done.rebuilt);
    listedFolder_ = done.identity;
    CloseAfterWork();
    if (closing_)
        return;
    ShowUndoOutcome(done.undo, done.rebuildError && done.rebuildError->code() == ECANCELED);
}

void CRenameDlg::AskToStopAndClose() {
    if (closeAfterWork_)
        return;  // asked and agreed already
    if (!prompter_->Question(this, ApplicationTitle(), text::Q(text::kCloseDuringWork)))
        return;
    closeAfterWork_ = true;
    work_->StopAll();
}

void CRenameDlg::StopAndClose() {
    if (!work_->Busy()) {
        SaveAndClose();
        return;
    }
    // The session is ending: no question, the work stops after the step in
    // progress and the dialog closes as soon as it has.
    closeAfterWork_ = true;
    work_->StopAll();
}

bool CRenameDlg::CloseAfterWork() {
    if (!closeAfterWork_)
        return false;
    closeAfterWork_ = false;
    SaveAndClose();
    return true;
}

void CRenameDlg::ShowListingCancelled() {
    prompter_->Information(this, ApplicationTitle(), text::Q(text::kListingCancelled));
}

}  // namespace korimba::ui
