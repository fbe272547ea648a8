// The dialog's long work: the run, undo and the listing, each on a thread of
// its own through LongWork. The work reads only what was copied for it (the
// selected rows, the folder, the added name) and writes a list of its own;
// the dialog's list, which the window paints meanwhile, is replaced once the
// work has ended, as one reset of the model.
#include <cerrno>

#include "core/listing.h"
#include "core/undo.h"
#include "platform/directory.h"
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

void CRenameDlg::ListWorkingFolder() {
    FileList fresh = EmptyList();
    const std::string folder = settings_.executeFolder;
    int error = 0;
    // A folder that cannot be entered leaves the list empty, silently.
    const bool ran = work_->Run([&](LongWork::Steps& steps) {
        error = korimba::RefreshFileList(fresh, folder, &steps.Begin(WorkKind::Listing));
    });
    if (!ran)
        return;
    ReplaceList(fresh);
    if (CloseAfterWork())
        return;
    if (error == ECANCELED)
        ShowListingCancelled();
}

void CRenameDlg::RunSelectedFiles(const std::string& addedName, int digits) {
    listView_->StoreSelection(list_);
    const PreparedRun run = PrepareRun(list_);
    const std::string folder = settings_.executeFolder;
    RunOutcome outcome;
    FileList fresh = EmptyList();
    bool rebuilt = false;
    int listError = 0;
    const bool ran = work_->Run([&](LongWork::Steps& steps) {
        RunControl& control = steps.Begin(WorkKind::Renaming);
        control.Report(0, run.rows.size(), {});
        int error = 0;
        const platform::Directory dir = platform::Directory::Open(folder, error);
        if (!dir.isOpen()) {
            outcome.ending = RunEnding::FolderNotEntered;
            outcome.folderError = error;
            return;
        }
        // What the folder holds now, not when the list was made.
        outcome = ExecutePrepared(run, dir, FolderSnapshot::Take(dir), addedName, digits, nullptr,
                                  &control);
        if (outcome.ending == RunEnding::Completed || outcome.ending == RunEnding::Cancelled) {
            rebuilt = true;
            listError = korimba::RefreshFileList(fresh, dir, MovedFiles(run, outcome), nullptr,
                                                 &steps.Begin(WorkKind::Listing));
        }
    });
    if (!ran)
        return;
    // On a stop at a name that would not change, the list keeps its rows
    // and selection.
    if (rebuilt) {
        // As after a sort: the scroll position stays where the rows are as
        // many as before.
        ChangeList([&] { list_ = std::move(fresh); });
    }
    if (CloseAfterWork())
        return;
    ShowRunOutcome(outcome);
    if (listError == ECANCELED)
        ShowListingCancelled();
}

bool CRenameDlg::UndoWithProgress(UndoOutcome& outcome) {
    const std::string folder = settings_.executeFolder;
    const std::string stateFolder = UndoStateFolder();
    FileList fresh = EmptyList();
    int listError = 0;
    const bool ran = work_->Run([&](LongWork::Steps& steps) {
        outcome = UndoLastRun(folder, true, stateFolder, &steps.Begin(WorkKind::Undoing));
        listError = korimba::RefreshFileList(fresh, folder, &steps.Begin(WorkKind::Listing));
    });
    if (!ran)
        return false;
    ReplaceList(fresh);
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
