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
#include "ui/window_job.h"

namespace korimba::ui {

FileList CRenameDlg::EmptyList() const {
    FileList fresh;
    for (const ListColumn& column : list_.Columns())
        fresh.InsertColumn(column);
    return fresh;
}

void CRenameDlg::ReplaceList(FileList& fresh) {
    model_->Reset([&] {
        ForgetCaptureTimes();  // a new listing is in Date order
        list_ = std::move(fresh);
        previewFolderChanged_ = true;
    });
}

void CRenameDlg::ForgetCaptureTimes() {
    model_->SetCaptureTimes(nullptr);
    taken_.reset();
}

std::optional<platform::Directory> CRenameDlg::OpenListedFolder() {
    const std::optional<platform::FolderIdentity> listed = listedFolder_;
    platform::Result<platform::Directory> opened =
        platform::Directory::Open(settings_.executeFolder);
    if (!opened)
        return std::nullopt;  // silent, as every failure to enter the folder is
    // The work is done on the folder the rows were listed from, through the
    // descriptor checked here.
    const platform::Result<platform::FolderIdentity> identity = platform::IdentityOf(*opened);
    if (!listed || !identity || *identity != *listed) {
        ListWorkingFolder();
        if (listed)
            prompter_->Warning(this, ApplicationTitle(), text::Q(text::kFolderChanged), {});
        return std::nullopt;
    }
    return std::move(opened).value();
}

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
        request.companions = preferences_.companions;
        request.taken = taken_.get();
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
    FolderListed listed{platform::Result<void>(), std::nullopt, {}};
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
    const bool cancelled = platform::ErrnoOf(listed.listed) == ECANCELED;
    if (!cancelled && listed.parked.empty())
        return;
    const auto show = [this, cancelled, parked = std::move(listed.parked)] {
        if (cancelled)
            ShowListingCancelled();
        else
            ShowParkedFiles(parked);
    };
    if (isVisible()) {
        show();
        return;
    }
    // At start-up: the box shows over the dialog once it is up.
    QMetaObject::invokeMethod(
        this,
        [this, show] {
            if (!closing_)
                show();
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
    // and selection.
    TakeRebuiltList(outcome);
    if (CloseAfterWork() || ShowJobStopped(outcome, wasListed))
        return;
    ShowRunOutcome(outcome.run);
    if (outcome.rebuildError && outcome.rebuildError->code() == ECANCELED)
        ShowListingCancelled();
}

void CRenameDlg::TakeRebuiltList(JobOutcome& outcome) {
    if (!outcome.rebuilt)
        return;
    // As after a sort: the scroll position stays where the rows are as many
    // as before.
    ChangeList([&] {
        ForgetCaptureTimes();
        list_ = std::move(*outcome.rebuilt);
        previewFolderChanged_ = true;
    });
}

bool CRenameDlg::ShowJobStopped(const JobOutcome& outcome, bool wasListed) {
    switch (outcome.ending) {
        case JobEnding::Done:
            return false;
        case JobEnding::ChangedWhileWaiting:
            // The other run has changed the folder: what the list shows and
            // the user chose from is not what is there.
            ListWorkingFolder();
            prompter_->Warning(this, ApplicationTitle(), text::Q(text::kFolderChangedWhileWaiting),
                               {});
            break;
        case JobEnding::FolderReplaced:
            // The path leads elsewhere now (the folder was moved away, a link
            // put in its place): the list shows what it holds now.
            ListWorkingFolder();
            if (wasListed)
                prompter_->Warning(this, ApplicationTitle(), text::Q(text::kFolderChanged), {});
            break;
        default:
            break;  // silent, as every failure to enter the folder is
    }
    return true;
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

void CRenameDlg::ShowParkedFiles(const std::vector<std::string>& names) {
    QStringList lines;
    for (const std::string& name : names)
        lines << Shown(name);
    prompter_->Information(this, ApplicationTitle(),
                           text::Q(text::kParkedFilesListed).arg(lines.join(u'\n')));
}

}  // namespace korimba::ui
