// The dialog's long work: the run, undo and the listing, each on a thread of
// its own through LongWork. The work reads only what was copied for it (the
// folder, the added name) and the selected rows of the dialog's list, which
// no one changes while the work goes on (the window takes no input), and
// writes a list of its own; the dialog's list, which the window paints
// meanwhile, is replaced once the work has ended, as one reset of the model.
#include <cerrno>
#include <optional>

#include "core/listing.h"
#include "core/run_journal.h"
#include "core/undo.h"
#include "platform/directory.h"
#include "platform/folder_identity.h"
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
    model_->Reset([&] {
        ForgetCaptureTimes();  // a new listing is in Date order
        list_ = std::move(fresh);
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

namespace {

// Lists `folder` into `fresh`; `identity` receives which folder that was,
// and stays empty where it could not be opened (the list then stays empty).
int ListInto(FileList& fresh, const std::string& folder, SortDirection direction,
             RunControl& control, std::optional<platform::FolderIdentity>& identity) {
    const platform::Result<platform::Directory> dir = platform::Directory::Open(folder);
    if (!dir)
        return dir.error().code();
    const int error = korimba::RefreshFileList(fresh, *dir, direction, &control);
    if (const platform::Result<platform::FolderIdentity> found = platform::IdentityOf(*dir))
        identity = *found;
    return error;
}

}  // namespace

void CRenameDlg::ListWorkingFolder() {
    // The list it replaces (on a large folder, tens of megabytes, freed in
    // the arena of the thread that listed it) goes back to the system.
    const platform::ReturnFreeMemoryAfter giveBack;
    FileList fresh = EmptyList();
    const std::string folder = settings_.executeFolder;
    const SortDirection direction = SortDirectionOf(sortDirection);
    std::optional<platform::FolderIdentity> identity;
    int error = 0;
    // A folder that cannot be entered leaves the list empty, silently.
    const bool ran = work_->Run([&](LongWork::Steps& steps) {
        error = ListInto(fresh, folder, direction, steps.Begin(WorkKind::Listing), identity);
    });
    if (!ran)
        return;
    ReplaceList(fresh);
    listedFolder_ = identity;
    if (CloseAfterWork())
        return;
    if (error != ECANCELED)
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
    const RowSelection rows = SelectedRows(list_);
    const Naming naming{addedName, digits};
    const std::string stateFolder = UndoStateFolder();
    const SortDirection direction = SortDirectionOf(sortDirection);
    // Where the folder is not the one listed, nothing is renamed.
    const std::optional<platform::Directory> opened = OpenListedFolder();
    if (!opened)
        return;
    const platform::Directory& dir = *opened;
    // Every run is recorded for undo. Where it cannot be, the user decides
    // before anything moves whether to go on without.
    RunJournal journal(dir, nullptr, stateFolder);
    unrecordedAccepted_ = false;
    if (!rows.empty() && !IsAddedNameRefused(naming.addedName)) {
        if (const int unrecorded = platform::ErrnoOf(journal.Open(RecordRoom(rows, naming)));
            unrecorded != 0) {
            if (!prompter_->Question(this, ApplicationTitle(),
                                     text::Q(text::kRunUnrecordedAsk).arg(ReasonText(unrecorded))))
                return;
            unrecordedAccepted_ = true;
        }
    }
    RunOutcome outcome;
    FileList fresh = EmptyList();
    bool rebuilt = false;
    int listError = 0;
    const bool ran = work_->Run([&](LongWork::Steps& steps) {
        RunControl& control = steps.Begin(WorkKind::Renaming);
        control.Report(0, rows.size(), {});
        // A move an earlier run was cut off in is finished first.
        (void)FinishInterruptedMove(dir, stateFolder);
        // What the folder holds now, not when the list was made.
        outcome = ExecuteRun(rows, dir, FolderSnapshot::Take(dir), naming, journal, &control);
        if (outcome.ending == RunEnding::Completed || outcome.ending == RunEnding::Cancelled ||
            outcome.ending == RunEnding::FolderLost) {
            rebuilt = true;
            // Each file looked at afresh: the list shows what the folder
            // holds now.
            listError =
                korimba::RefreshFileList(fresh, dir, direction, &steps.Begin(WorkKind::Listing));
        }
    });
    if (!ran)
        return;
    // On a stop at a name that would not change, the list keeps its rows
    // and selection.
    if (rebuilt) {
        // As after a sort: the scroll position stays where the rows are as
        // many as before.
        ChangeList([&] {
            ForgetCaptureTimes();
            list_ = std::move(fresh);
        });
    }
    if (CloseAfterWork())
        return;
    ShowRunOutcome(outcome);
    if (listError == ECANCELED)
        ShowListingCancelled();
}

bool CRenameDlg::UndoWithProgress(UndoOutcome& outcome) {
    const platform::ReturnFreeMemoryAfter giveBack;  // the old list
    const std::string folder = settings_.executeFolder;
    const std::string stateFolder = UndoStateFolder();
    const SortDirection direction = SortDirectionOf(sortDirection);
    FileList fresh = EmptyList();
    std::optional<platform::FolderIdentity> identity;
    int listError = 0;
    const bool ran = work_->Run([&](LongWork::Steps& steps) {
        outcome = UndoLastRun(folder, true, &steps.Begin(WorkKind::Undoing), stateFolder);
        listError = ListInto(fresh, folder, direction, steps.Begin(WorkKind::Listing), identity);
    });
    if (!ran)
        return false;
    ReplaceList(fresh);
    listedFolder_ = identity;
    CloseAfterWork();
    return listError == ECANCELED;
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
