// The renumbering run: every selected row, in list order, gets the added
// name, a zero-padded number and its own extension.
//
// One walker decides each row's action against a view of the folder. The run
// walks the real folder; a preview walks the same code against a simulated
// copy of it, so the two can never disagree on what a row does.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_list.h"
#include "core/folder_snapshot.h"
#include "core/listing.h"

namespace korimba {

namespace platform {
class Directory;
}

// The folder that keeps the records of runs for undo (see undo_history.h);
// a run given an empty one is not recorded.
std::string DefaultStateFolder();

// What the run does with one selected row.
enum class RowAction {
    Move,  // the file was (or will be) given its new name
    Fail,  // the move failed: `error` says why (EEXIST: the target exists)
    Stop,  // the new name equals the old one: the run stops here
    Skip,  // no file of that name any more (ENOENT) or it is a folder (EISDIR);
           // the number is not used up
};

struct RowOutcome {
    std::size_t row;  // index in the list
    std::string oldName;
    std::string newName;  // empty for Skip
    RowAction action;
    int error;            // errno for Fail and Skip, else 0
    std::int64_t number;  // the counter for this row; 0 for Skip
};

enum class RunEnding {
    Completed,          // every selected row dealt with (RenumberSelectedFiles then
                        // rebuilds the list)
    StoppedAtSameName,  // stopped at a row whose name would not change
    FolderNotEntered,   // the folder could not be opened: nothing happened
    AddedNameRefused,   // the added name holds '/' or a NUL byte: nothing moved
    Interrupted,        // asked to stop: the rows after the last one looked at are left
};

struct RunOutcome {
    RunEnding ending = RunEnding::Completed;
    int folderError = 0;              // errno, for FolderNotEntered
    std::string folderPath;           // absolute, without a trailing '/'
    std::vector<RowOutcome> rows;     // the selected rows looked at, in list order
    std::optional<std::size_t> stop;  // index into `rows` of the Stop row
    // errno where an executed run that moved files could not keep a record
    // of them for undo (the run goes on all the same); 0 when recorded.
    int undoRecordError = 0;

    std::size_t Count(RowAction action) const;
};

// The folder as the walker sees it.
class FolderView {
  public:
    virtual ~FolderView() = default;
    virtual EntryKind KindOf(const std::string& name) = 0;
    // Renames without ever replacing a file. Returns 0 or an errno.
    virtual int Move(const std::string& from, const std::string& to) = 0;
};

// Told about each move of a real run, before and after it happens.
class MoveObserver {
  public:
    virtual ~MoveObserver() = default;
    // Once, before the first move: 0 where the run is recorded for undo,
    // else the errno that keeps it from being recorded.
    virtual void BeforeRun(int /*unrecorded*/) {}
    virtual void BeforeMove(const std::string& from, const std::string& to) = 0;
    virtual void AfterMove(const std::string& from, const std::string& to, int error) = 0;
};

// The real folder: what is there comes from a snapshot taken when the run
// starts, and the moves go to the file system.
class RealFolderView final : public FolderView {
  public:
    explicit RealFolderView(const platform::Directory& dir, MoveObserver* observer = nullptr)
        : RealFolderView(dir, FolderSnapshot::Take(dir), observer) {}
    RealFolderView(const platform::Directory& dir, FolderSnapshot snapshot,
                   MoveObserver* observer = nullptr)
        : dir_(dir), observer_(observer), snapshot_(std::move(snapshot)) {}
    EntryKind KindOf(const std::string& name) override { return snapshot_.KindOf(name); }
    int Move(const std::string& from, const std::string& to) override;

  private:
    const platform::Directory& dir_;
    MoveObserver* observer_;
    FolderSnapshot snapshot_;
};

// The same snapshot with the moves applied in memory only, by the rules the
// real folder follows: an existing target refuses the move, a folder the
// process cannot write refuses every move, a name longer than the file system
// allows is refused.
class SimulatedFolderView final : public FolderView {
  public:
    static SimulatedFolderView Snapshot(const platform::Directory& dir);
    SimulatedFolderView(FolderSnapshot snapshot, bool writable, std::size_t maxNameLength = 255)
        : snapshot_(std::move(snapshot)), writable_(writable), maxNameLength_(maxNameLength) {}

    EntryKind KindOf(const std::string& name) override { return snapshot_.KindOf(name); }
    int Move(const std::string& from, const std::string& to) override;

  private:
    FolderSnapshot snapshot_;
    bool writable_;
    std::size_t maxNameLength_;
};

// A selected row handed to the walker: its index and File text.
struct SelectedRow {
    std::size_t row;
    std::string name;
};

// The selected rows of `list`, top to bottom.
std::vector<SelectedRow> SelectedRows(const FileList& list);

// The extension of a name: from its last dot to the end, the dot included;
// empty without a dot. The dot is found character by character.
std::string_view ExtensionOf(std::string_view name);

// The new name of a file: added name, counter with leading zeros to `digits`
// (1 to 10; never cut when longer), extension of `oldName`.
std::string NewName(std::string_view oldName, std::string_view addedName, int digits,
                    std::int64_t counter);

// True where the added name would take a file out of its folder or cannot be
// part of a name at all.
bool IsAddedNameRefused(std::string_view addedName);

// Set (from another thread or a signal handler) to end a run or an undo
// after the move in progress; it is looked at between moves only.
using StopFlag = std::atomic<bool>;

// The walker: numbers the rows from 1 in the order given and decides each
// one's action against `view`. Moves happen through the view. Where `stop`
// is set the walk ends, Interrupted, before the next row.
RunOutcome WalkRun(FolderView& view, const std::vector<SelectedRow>& rows,
                   std::string_view addedName, int digits, const StopFlag* stop = nullptr);

// The run as the Execute button does it: walks the selected rows against the
// real folder and, when it completes, rebuilds the list. On a stop the list
// keeps its rows and selection.
RunOutcome RenumberSelectedFiles(FileList& list, const std::string& folder,
                                 std::string_view addedName, int digits,
                                 MoveObserver* observer = nullptr, const StopFlag* stop = nullptr,
                                 const std::string& stateFolder = DefaultStateFolder());

// The same run walked against a simulated copy of the folder: nothing on
// disk and nothing in the list changes.
RunOutcome PreviewRun(const FileList& list, const std::string& folder, std::string_view addedName,
                      int digits);

// The two above for a front end that has just listed the folder and holds
// it open together with the listing's snapshot (the command line). The
// executed run records its moves for undo as every run does (in the history
// under `stateFolder`); it leaves the list as it is. Runs in one folder take
// turns through FolderLock, which the front end holds around listing and run.
RunOutcome ExecuteSelected(const FileList& list, const platform::Directory& dir,
                           FolderSnapshot snapshot, std::string_view addedName, int digits,
                           MoveObserver* observer = nullptr, const StopFlag* stop = nullptr,
                           const std::string& stateFolder = DefaultStateFolder());
RunOutcome PreviewSelected(const FileList& list, const platform::Directory& dir,
                           FolderSnapshot snapshot, std::string_view addedName, int digits);

}  // namespace korimba
