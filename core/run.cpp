/*
 * Gives each selected file a new name built from the added name, a padded number and its own
 * extension, and reports what became of each row. The entry points open the folder, take a
 * snapshot of it, and hand both to a view that WalkRun drives row by row. The real view renames on
 * disk and then mirrors the rename in its snapshot; the simulated one changes its snapshot alone.
 * An executed run opens its journal before the walk and closes it afterwards, and the file list is
 * rebuilt only once the walk has completed.
 */
#include "core/run.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "core/listing.h"
#include "core/run_journal.h"
#include "core/undo_history.h"
#include "platform/code_page.h"
#include "platform/directory.h"
#include "platform/move.h"

namespace korimba {

std::size_t RunOutcome::Count(RowAction action) const {
    return static_cast<std::size_t>(std::count_if(
        rows.begin(), rows.end(), [action](const RowOutcome& r) { return r.action == action; }));
}

// The snapshot follows the disk only after a successful move, so later KindOf calls see the names
// as the run has left them. The observer hears of failed moves too, with their errno.
int RealFolderView::Move(const std::string& from, const std::string& to) {
    if (observer_)
        observer_->BeforeMove(from, to);
    const int error = platform::MoveNoReplace(dir_, from, to);
    if (observer_)
        observer_->AfterMove(from, to, error);
    if (error == 0)
        snapshot_.Rename(from, to);
    return error;
}

SimulatedFolderView SimulatedFolderView::Snapshot(const platform::Directory& dir) {
    return SimulatedFolderView(FolderSnapshot::Take(dir), dir.IsWritable());
}

// The order of the checks decides which errno is reported: a missing source gives ENOENT even in a
// folder that cannot be written, and WalkRun turns that into a Skip instead of a Fail.
int SimulatedFolderView::Move(const std::string& from, const std::string& to) {
    if (!snapshot_.Contains(from))
        return ENOENT;
    if (!writable_)
        return EACCES;
    if (to.size() > maxNameLength_)
        return ENAMETOOLONG;
    if (snapshot_.Contains(to))
        return EEXIST;
    snapshot_.Rename(from, to);
    return 0;
}

// Names are copied, while `row` keeps the index into the list so that results can be matched to
// its entries later.
std::vector<SelectedRow> SelectedRows(const FileList& list) {
    std::vector<SelectedRow> rows;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        if (list.IsSelected(i))
            rows.push_back({i, std::string(list.Text(i, 0))});
    }
    return rows;
}

// The result points into `name` and must not outlive it. "a.tar.gz" gives ".gz"; ".profile" gives
// the whole name, its only dot being the first character.
std::string_view ExtensionOf(std::string_view name) {
    const std::size_t dot = platform::CodePage::Process().FindLast(name, '.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

std::string NewName(std::string_view oldName, std::string_view addedName, int digits,
                    std::int64_t counter) {
    // Out-of-range widths are pulled in, not refused: 0 counts as 1 and 12 as 10.
    const std::size_t width = static_cast<std::size_t>(std::clamp(digits, 1, 10));
    // A 64-bit number takes at most 20 characters with its sign, so to_chars cannot run out of
    // room and its error code is not looked at.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, counter).ptr;
    const std::size_t length = static_cast<std::size_t>(end - buffer);
    const std::string_view extension = ExtensionOf(oldName);

    std::string name;
    name.reserve(addedName.size() + std::max(width, length) + extension.size());
    name.append(addedName);
    // With "trip", 3 digits and "photo.jpg", counter 7 gets two zeros and gives "trip007.jpg";
    // counter 1234 is already wider and gives "trip1234.jpg".
    if (length < width)
        name.append(width - length, '0');
    name.append(buffer, length);
    name.append(extension);
    return name;
}

bool IsAddedNameRefused(std::string_view addedName) {
    return addedName.find('/') != std::string_view::npos ||
           addedName.find('\0') != std::string_view::npos;
}

std::string DefaultStateFolder() {
    return UndoStateFolder();
}

// For a.txt, a folder b and c.txt with "x" and 2 digits, the rows become x01.txt, a Skip, and
// x02.txt. If x01.txt was already taken by another file, a.txt fails and c.txt still gets x02.txt.
RunOutcome WalkRun(FolderView& view, const std::vector<SelectedRow>& rows,
                   std::string_view addedName, int digits, const StopFlag* stop) {
    RunOutcome outcome;
    if (IsAddedNameRefused(addedName)) {
        outcome.ending = RunEnding::AddedNameRefused;
        return outcome;
    }
    outcome.rows.reserve(rows.size());
    std::int64_t counter = 1;
    for (const SelectedRow& row : rows) {
        // Relaxed order is enough because the flag guards no other data. Rows already moved stay
        // moved and remain in the outcome.
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
            outcome.ending = RunEnding::Interrupted;
            return outcome;
        }
        const EntryKind kind = view.KindOf(row.name);
        if (kind != EntryKind::File) {
            // Gone since the list was made, or a folder now: the number stays
            // free for the next file.
            const int why = kind == EntryKind::Directory ? EISDIR : ENOENT;
            outcome.rows.push_back({row.row, row.name, {}, RowAction::Skip, why, 0});
            continue;
        }
        std::string newName = NewName(row.name, addedName, digits, counter);
        // Tested before the move, since a file's own name exists in the folder and would be
        // refused as a taken target.
        if (newName == row.name) {
            // Taken before the push, so the size is the index the Stop row is about to get.
            outcome.stop = outcome.rows.size();
            outcome.rows.push_back(
                {row.row, row.name, std::move(newName), RowAction::Stop, 0, counter});
            outcome.ending = RunEnding::StoppedAtSameName;
            return outcome;
        }
        // KindOf answers from a snapshot in both views, so a file deleted on disk after it was
        // taken is first noticed here.
        const int error = view.Move(row.name, newName);
        if (error == ENOENT) {
            // Vanished while the run went on: as if it had gone before.
            outcome.rows.push_back({row.row, row.name, {}, RowAction::Skip, ENOENT, 0});
            continue;
        }
        // A failed move still uses up its number.
        outcome.rows.push_back({row.row, row.name, std::move(newName),
                                error == 0 ? RowAction::Move : RowAction::Fail, error, counter});
        ++counter;
    }
    // Completed means the walk reached the end; rows may still have failed or been skipped.
    outcome.ending = RunEnding::Completed;
    return outcome;
}

namespace {

// The files the run moved, under their new names, with the size and birth
// time their rows hold: a rename changes neither, so the rebuild need not
// look at them again.
KnownFiles MovedFiles(const FileList& list, const RunOutcome& outcome) {
    KnownFiles moved;
    moved.Reserve(outcome.rows.size());
    for (const RowOutcome& row : outcome.rows) {
        if (row.action != RowAction::Move)
            continue;
        // `row.row` indexes the list as it stood when the rows were selected, so this must run
        // before the list is rebuilt.
        const FileEntry& entry = list.Entry(row.row);
        moved.Set(row.newName, KnownFile{entry.size, entry.created});
    }
    return moved;
}

// Opens the folder and walks it; a folder that cannot be opened ends the run
// before anything happens.
template <typename Walk>
RunOutcome InFolder(const std::string& folder, Walk&& walk) {
    // The directory lives only as long as this call, so what `walk` returns must not refer to it.
    int error = 0;
    const platform::Directory dir = platform::Directory::Open(folder, error);
    if (!dir.isOpen()) {
        RunOutcome outcome;
        outcome.ending = RunEnding::FolderNotEntered;
        outcome.folderError = error;
        return outcome;
    }
    return walk(dir);
}

}  // namespace

RunOutcome ExecuteSelected(const FileList& list, const platform::Directory& dir,
                           FolderSnapshot snapshot, std::string_view addedName, int digits,
                           MoveObserver* observer, const StopFlag* stop,
                           const std::string& stateFolder) {
    const std::vector<SelectedRow> rows = SelectedRows(list);
    // Every executed run keeps a record of its moves for undo, with its room
    // set aside before the first move: a new name is at most the added name,
    // the longest number and the old name's extension.
    RunJournal journal(dir, observer, stateFolder);
    // With no rows or a refused name nothing can move, so the journal is not opened.
    if (!rows.empty() && !IsAddedNameRefused(addedName)) {
        std::size_t reserve = 0;
        // The whole old name stands in for its extension, which is never longer. For "trip" and
        // "photo.jpg" the new name is allowed 4 + 20 + 9 = 33 bytes.
        for (const SelectedRow& row : rows)
            reserve +=
                RunJournal::MoveRoom(row.name.size(), addedName.size() + 20 + row.name.size());
        journal.Open(reserve);
    }
    snapshot.Reserve(snapshot.size() + rows.size());  // room for every new name
    // The view reports to the journal, which was given the caller's observer at construction. The
    // view keeps a bare pointer, so the journal has to be declared first and outlive it.
    RealFolderView view(dir, std::move(snapshot), &journal);
    RunOutcome outcome = WalkRun(view, rows, addedName, digits, stop);
    outcome.undoRecordError = journal.Close();
    outcome.folderPath = dir.AbsolutePath();
    return outcome;
}

RunOutcome PreviewSelected(const FileList& list, const platform::Directory& dir,
                           FolderSnapshot snapshot, std::string_view addedName, int digits) {
    const std::vector<SelectedRow> rows = SelectedRows(list);
    snapshot.Reserve(snapshot.size() + rows.size());  // room for every new name
    // Write permission is asked once, here, and holds for the whole preview. No journal or stop
    // flag takes part.
    SimulatedFolderView view(std::move(snapshot), dir.IsWritable());
    RunOutcome outcome = WalkRun(view, rows, addedName, digits);
    outcome.folderPath = dir.AbsolutePath();
    return outcome;
}

RunOutcome RenumberSelectedFiles(FileList& list, const std::string& folder,
                                 std::string_view addedName, int digits, MoveObserver* observer,
                                 const StopFlag* stop, const std::string& stateFolder) {
    return InFolder(folder, [&](const platform::Directory& dir) {
        // What the folder holds now, not when the list was made.
        RunOutcome outcome = ExecuteSelected(list, dir, FolderSnapshot::Take(dir), addedName,
                                             digits, observer, stop, stateFolder);
        if (outcome.ending == RunEnding::Completed) {
            // MovedFiles reads the old entries while the argument is being built, before
            // RefreshFileList replaces them.
            RefreshFileList(list, dir, MovedFiles(list, outcome));
        }
        return outcome;
    });
}

RunOutcome PreviewRun(const FileList& list, const std::string& folder, std::string_view addedName,
                      int digits) {
    return InFolder(folder, [&](const platform::Directory& dir) {
        return PreviewSelected(list, dir, FolderSnapshot::Take(dir), addedName, digits);
    });
}

}  // namespace korimba
