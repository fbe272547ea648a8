// The main dialog: the folder, its files, the added name, the digit count,
// the sort direction, and the Execute and Exit buttons.
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/folder/capture_time.h"
#include "core/folder/file_list.h"
#include "core/job.h"
#include "core/rename/run.h"
#include "core/undo/undo.h"
#include "core/undo/undo_history.h"
#include "platform/directory.h"
#include "platform/folder_identity.h"
#include "settings/preferences.h"
#include "settings/rename_settings.h"
#include "ui/failure_text.h"
#include "ui/preview_window.h"
#include "ui/prompter.h"

class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;

namespace korimba::ui {

// The window's sort direction, for the whole process: the identifier of the
// checked direction button (IDC_ASCENDING or IDC_DESCENDING), 0 until the
// dialog sets it from the settings. The window hands it to every sort.
extern int sortDirection;

class CFolderEdit;
class CRenameDlg;
class DigitsSpinBox;
class FileListModel;
class FileListView;
class LongWork;

// How the dialog starts: where its settings live, and the folder it opens on
// instead of the saved one (the command line's FOLDER, absolute; empty: the
// saved folder).
struct DialogStart {
    settings::SettingsLocation settings = CRenameSettings::SettingsFileLocation();
    std::string folder;
    // Called with the dialog as soon as it exists, before it lists the
    // folder: whoever would close it (a signal) can reach it from then on.
    std::function<void(CRenameDlg&)> constructing;
};

class CRenameDlg : public QDialog {
    Q_OBJECT
  public:
    // `start` names the settings file that the dialog loads when it opens and
    // writes when it closes (making its config folder first where needed);
    // `prompter` answers message boxes and the folder browser (nullptr: the
    // real ones). The dialog is initialised here, ready to be shown. A start
    // folder that is not a folder leaves the saved one in place, and a
    // warning that says why shows once the event loop runs.
    explicit CRenameDlg(DialogStart start, Prompter* prompter = nullptr, QWidget* parent = nullptr);
    // The same against an explicit settings file, whose folder must exist.
    explicit CRenameDlg(std::string iniPath = CRenameSettings::SettingsFilePath(),
                        Prompter* prompter = nullptr, QWidget* parent = nullptr);
    ~CRenameDlg() override;

    // The first control that carries `id`, in template order; nullptr where
    // none does. Controls created after the template come after it.
    QWidget* GetDlgItem(int id) const;
    // The number the control's text reads as (signed), 0 where it is none.
    int GetDlgItemInt(int id) const;

    const CRenameSettings& settings() const { return settings_; }
    const Preferences& preferences() const { return preferences_; }
    const FileList& fileList() const { return list_; }
    FileListView* listView() const { return listView_; }

    // The caption of the dialog's message boxes: the executable's file name
    // without its extension.
    static QString ApplicationTitle();

    // Handlers, named after their control and event.
    void OnColumnClickFileList(int column);
    void OnChangeDigits();
    void OnClickAscending();
    void OnClickDescending();
    void OnClickSelectAll();
    void OnClickDeselectAll();
    // The folder browser: a confirmed folder becomes the working folder;
    // confirmed or not, the field shows the working folder and the list is
    // rebuilt.
    void OnClickBrowse();
    // A drop on the folder field (its folderDropped, under `ownerId`, 1003):
    // a folder becomes the working folder, anything else changes nothing.
    void OnFolderDropped(int ownerId, const std::string& path);
    // A drop on the folder field or the list, of `path`: as above.
    void TakeDroppedFolder(const std::string& path);
    // The column headers' menu (a right click on them): the orders beyond
    // the columns, 撮影日時, 自然順 and 更新日時 (rename_dlg_orders.cpp).
    void BuildOrderMenu(QMenu& menu);
    void ShowOrderMenu(const QPoint& globalPos);
    // Orders the list by `order` (SortOrder::Taken, Natural or
    // Modified) in the radio buttons' direction, as a header click
    // does. For SortOrder::Taken the files' capture times are read first, as long
    // work: 中止 leaves the list as it was; while the list stays in that
    // order, each row's tooltip shows its capture time.
    void OnChooseOrder(SortOrder order);
    // The window menu: 閉じる, 元に戻す and 番号を振り直す, then the About
    // entry.
    void BuildWindowMenu(QMenu& menu);
    // 元に戻す: moves the files of the working folder's last run back to
    // their old names, reports what could not be moved back, and rebuilds
    // the list.
    void OnUndoLastRun();
    // 番号を振り直す (rename_dlg_resequence.cpp): renumbers the selected rows,
    // in the list's order, with the added name and the digit count, from 1,
    // as `korimba-cli --renumber` does: planned as a whole, confirmed by the
    // user, carried out as long work, recorded for undo, the list rebuilt.
    void OnMenuResequence();
    // プレビュー (Ctrl+P): opens the preview window beside the dialog, which
    // then follows every change of the selection, the fields, the order and
    // the folder.
    void OnMenuPreview();
    PreviewWindow* previewWindow() const { return preview_; }
    void ShowWindowMenu(const QPoint& globalPos);
    void ShowAboutBox();

    CFolderEdit* folderField() const { return folderField_; }
    // The OK command: the renumbering run. The dialog stays open.
    void RenumberSelectedFiles();
    // The cancel command (Exit, Escape, the close box): stores the added name
    // and the digit count, saves the settings and ends the dialog.
    void SaveAndClose();
    // Closes as SaveAndClose does, but without asking: work under way is
    // stopped and the dialog closes once it has (the session is ending).
    void StopAndClose();

  public slots:
    void accept() override;
    void reject() override;

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The dialog has one size: a maximize (or full screen) that a window
    // manager or a window decoration asks for is taken back (KeepOneSize).
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void KeepOneSize(Qt::WindowState state);
    bool sizeLifted_ = false;  // a maximize is under way on Wayland: see KeepOneSize
    // Builds the dialog and its controls from the template table, in its
    // order, and binds the typed members to them.
    void CreateControls();
    // The controls' signals to their handlers.
    void ConnectHandlers();
    // Tab order over the tab stops, Alt+Space for the window menu, F1.
    void SetTabOrderAndShortcuts();
    // True where 元に戻す (and Ctrl+Z) is offered: the folder's history may
    // hold a run to undo.
    bool UndoOffered() const;
    void OnInitDialog();
    // Takes the start folder in place of the saved one; where it is no
    // folder, keeps the saved one and prepares a warning saying why, which
    // PostStartWarning shows once the dialog is up.
    void TakeStartFolder();
    void PostStartWarning();
    // Each label becomes the buddy of its control, which takes the label's
    // text as its accessible name; the radio buttons name their group.
    void NameControlsForScreenReaders();
    // Lays the folder field over the placeholder and connects its drops.
    void CreateFolderField();
    // These two share their names with the core's functions, which the
    // dialog always calls qualified: a call without korimba:: is the
    // dialog's. Adds the list's columns (korimba::InsertListColumns) as a
    // change of the model.
    void InsertListColumns();
    // Rebuilds the list from the working folder as long work
    // (ListWorkingFolder, which reads it with korimba::ListFolderAt).
    void RefreshFileList();
    // Runs `change` on the list as a reset of its model, keeping the rows'
    // selected flags on screen and, unless the rows were rebuilt, the scroll
    // position.
    void ChangeList(const std::function<void()>& change);
    void ShowRunOutcome(const RunOutcome& outcome);
    // The added name is refused (RefusalOfAddedName): a box says why.
    void ShowAddedNameRefused();
    // Hands the preview window, where it is open, what it needs to show the
    // selected rows as they are now.
    void AskPreview();
    // Remembers the preview window's size (and its place, where the window
    // system lets a window place itself) in the preferences.
    void StorePreviewPlace();
    // One warning box: `heading`, the first few failures, all of them in the
    // details (BuildFailureList); none, no box.
    // `closing`, where not empty, is a paragraph after the list.
    void ShowFailures(const QString& heading, const std::vector<FailedMove>& failures,
                      const QString& closing = {});
    // Long work (rename_dlg_work.cpp): on a thread of its own, with the
    // progress window after half a second; the list is replaced only once
    // the work has ended.
    // The window drives a FolderJob (core/job.h) through WindowJob: its long
    // parts as long work, its questions in boxes.
    class WindowJob;
    friend class WindowJob;
    // A job of the working folder; Run and Renumber walk the selected rows of
    // the list, as listed from listedFolder_.
    JobRequest RequestFor(JobMode mode, Naming naming) const;
    // The run of the selected rows, the rebuild after it, and its boxes.
    void RunSelectedFiles(const std::string& addedName, int digits);
    // Before an undo: asks whether to undo `run`, or says that its record is
    // damaged (false).
    bool AskToUndo(const RecordedRun& run);
    // The boxes after an undo: why it stopped, what it could not move back.
    void ShowUndoOutcome(const UndoOutcome& outcome, bool listingCancelled);
    // Lists the working folder into the list and remembers which folder
    // that was (its identity: no descriptor stays open).
    void ListWorkingFolder();
    // The working folder, opened, where it is still the folder the rows were
    // listed from. Where the path leads elsewhere now (the folder was moved
    // away, a link put in its place), the list is rebuilt from what it holds
    // now, a box says so (where there was a list), and nothing is returned;
    // nothing either, silently, where it cannot be opened.
    std::optional<platform::Directory> OpenListedFolder();
    // The capture times of the list's files in `dir`, read as long work;
    // nothing where 中止 ended the reading (rename_dlg_orders.cpp).
    std::optional<CaptureTimes> ReadCaptureTimesWithProgress(const platform::Directory& dir);
    // The list is no longer in capture-time order: the rows lose their
    // tooltips. Called inside the model's reset that changes the order.
    void ForgetCaptureTimes();
    // A list with the columns of the dialog's and no rows.
    FileList EmptyList() const;
    // Puts `fresh` in the list's place, as one reset of the model (a new
    // listing: no selection, the top row at the top).
    void ReplaceList(FileList& fresh);
    // A close asked for while work goes on: stops the work, if the user
    // agrees, and closes once it has ended.
    void AskToStopAndClose();
    // After work: true where a close asked for meanwhile has now happened.
    bool CloseAfterWork();
    void ShowListingCancelled();
    // The folder holds files a renumbering cut off left under Korimba's
    // temporary name (`names`), which the list does not show.
    void ShowParkedFiles(const std::vector<std::string>& names);
    // The end of a run or renumbering that did not get to its rows: the
    // folder changed while it waited, or the path leads elsewhere now (the
    // list is then rebuilt and a box says so), or it could not be entered
    // (silently). False where the job went its way.
    bool ShowJobStopped(const JobOutcome& outcome, bool wasListed);
    // The list a run or renumbering rebuilt, where it did, in the list's
    // place (the capture-time order and its tooltips go with the old one).
    void TakeRebuiltList(JobOutcome& outcome);
    // The renumbering's plan before anything moves (rename_dlg_resequence.cpp):
    // true where it may be carried out (no conflict, something moves, and
    // the user said Yes); else its box has said why not.
    bool ConfirmResequence(const ResequencePlan& plan);

    // The box saying why a run stopped or was stopped, where it did.
    void ShowRunEnding(const RunOutcome& outcome);
    // The added name as bytes: what the edit shows, encoded for the file
    // system; while it still shows the name the settings file gave, that
    // name's own bytes (which need not be valid UTF-8).
    std::string AddedNameBytes() const;

    template <typename Widget>
    Widget* AddControl(int id, Widget* widget);
    // The template's control `id`, as the type it was made as.
    template <typename Widget>
    Widget* TemplateControlOf(int id) const;

    std::unique_ptr<Prompter> ownPrompter_;
    // Every window the dialog opens goes through here; none opens once the
    // dialog is closing (a signal closed it while a box was open).
    std::unique_ptr<ClosablePrompter> boxes_;
    Prompter* prompter_;
    DialogStart start_;
    QString startWarning_;  // why the start folder was not taken; empty once shown
    CRenameSettings settings_;
    Preferences preferences_;  // korimba.prefs beside the settings file
    FileList list_;
    // The capture times the list is ordered by, while it is (the rows'
    // tooltips show them).
    // (Shared with the preview window, which reads them on its own thread.)
    std::shared_ptr<const CaptureTimes> taken_;
    std::unique_ptr<FileListModel> model_;  // after list_ and taken_: goes before them
    // The preview window, while it is open; the folder was listed again
    // since it was last asked.
    QPointer<PreviewWindow> preview_;
    bool previewFolderChanged_ = true;
    // The list as the preview last had it, its selection set: handed on
    // while only the added name or the digits change.
    std::shared_ptr<const FileList> previewList_;
    // The folder the rows were listed from; empty where none could be.
    std::optional<platform::FolderIdentity> listedFolder_;
    std::string loadedAddedName_;
    QString loadedAddedNameText_;
    bool closing_ = false;
    std::unique_ptr<LongWork> work_;
    bool closeAfterWork_ = false;
    // The run could not be recorded, and the user chose to go on.
    bool unrecordedAccepted_ = false;

    // Controls in template order with their identifiers; the folder field
    // last. GetDlgItem looks them up by identifier; inside the dialog they
    // are reached through the members below, except where the shared 1003
    // is looked up on purpose.
    std::vector<std::pair<int, QPointer<QWidget>>> controls_;
    QLineEdit* placeholder_ = nullptr;
    QPushButton* browse_ = nullptr;
    FileListView* listView_ = nullptr;
    QLineEdit* addName_ = nullptr;
    DigitsSpinBox* digits_ = nullptr;  // the digits edit and its arrows
    QRadioButton* ascending_ = nullptr;
    QRadioButton* descending_ = nullptr;
    QPushButton* execute_ = nullptr;
    QPushButton* exit_ = nullptr;
    QPushButton* selectAll_ = nullptr;
    QPushButton* deselectAll_ = nullptr;
    CFolderEdit* folderField_ = nullptr;
};

}  // namespace korimba::ui
