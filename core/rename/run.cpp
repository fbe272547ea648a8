#include "core/rename/run.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "core/action_count.h"
#include "core/folder/listing.h"
#include "core/undo/run_journal.h"
#include "core/undo/undo_history.h"
#include "platform/code_page.h"
#include "platform/directory.h"
#include "platform/folder_identity.h"
#include "platform/move.h"
#include "platform/prefetch.h"

namespace korimba {
namespace {

// On a large folder each row's name and each look-up in the folder's view
// would wait for memory: the walker has them fetched a few rows ahead, the
// name first, its place in the view once the name is there, then the entry
// that place points to.
constexpr std::size_t kNamesAhead = 16;
constexpr std::size_t kLookupsAhead = 8;
constexpr std::size_t kEntriesAhead = 4;

}  // namespace

std::size_t RunOutcome::Count(RowAction action) const {
    return CountAction(rows, action) + CountAction(compact, action);
}

RowSelection::RowSelection(const FileList& list) : list_(&list) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < list.Count(); ++i)
        count += list.IsSelected(i) ? 1 : 0;
    rows_.reserve(count);
    for (std::size_t i = 0; i < list.Count(); ++i) {
        if (list.IsSelected(i))
            rows_.push_back(static_cast<std::uint32_t>(i));
    }
}

SelectedRow RowSelection::operator[](std::size_t i) const {
    const std::size_t row = rows_[i];
    const FileRow file = list_->Entry(row);
    return {row,
            file.name,
            {file.size, file.created, file.modified, file.inode, file.birthNanoseconds}};
}

void RowSelection::Prefetch(std::size_t i) const {
    if (i < rows_.size())
        platform::PrefetchForReading(Name(i).data());
}

void CompactRows::Add(std::size_t item, RowAction action, int error, std::int64_t number) {
    rows_.push_back({number, static_cast<std::uint32_t>(item), static_cast<std::uint16_t>(error),
                     static_cast<std::uint8_t>(action)});
}

RowOutcome CompactRows::At(std::size_t i) const {
    if (i + kNamesAhead < rows_.size())
        walked_->Prefetch(rows_[i + kNamesAhead].item);  // the rows are read in turn
    const Row& r = rows_[i];
    const SelectedRow row = (*walked_)[r.item];
    const auto action = static_cast<RowAction>(r.action);
    std::string newName;
    if (action != RowAction::Skip)
        newName = NewName(row.name, naming_.addedName, naming_.digits, r.number);
    return {row.row, std::string(row.name), std::move(newName), action, r.error, r.number};
}

RealFolderView::RealFolderView(const platform::Directory& dir, FolderSnapshot snapshot,
                               MoveObserver* observer)
    : observer_(observer),
      snapshot_(std::move(snapshot)),
      mover_(dir,
             [this](const std::string& to, const std::string& from) {
                 // A folder that heeds case holds another file of exactly that name;
                 // in one that ignores case the snapshot tells, where it was read
                 // whole (a name it missed might be the one).
                 return !snapshot_.IgnoresCase() || !snapshot_.complete() ||
                        snapshot_.IsTaken(to, from);
             }),
      inodesStable_(platform::InodesAreStable(dir.fd())) {}

int RealFolderView::Move(const std::string& from, const std::string& to, const KnownFile* listed) {
    if (observer_) {
        // The name may hold another file than the row listed: replaced or
        // swapped since, or given to another file by an earlier move.
        const bool vouched = listed != nullptr && inodesStable_ && listed->inode != 0 &&
                             snapshot_.InodeOf(from) == listed->inode;
        observer_->BeforeMove(from, to, vouched ? listed : nullptr);
    }
    const int error = platform::ErrnoOf(mover_.Move(from, to));
    if (observer_)
        observer_->AfterMove(from, to, error);
    if (error == 0)
        snapshot_.Rename(from, to);
    return error;
}

int SimulatedFolderView::Move(const std::string& from, const std::string& to,
                              const KnownFile* /*listed*/) {
    if (!snapshot_.Contains(from))
        return ENOENT;
    if (!writable_)
        return EACCES;
    if (const int refused = snapshot_.RefusalOf(from))
        return refused;
    if (to.size() > maxNameLength_)
        return ENAMETOOLONG;
    if (snapshot_.IsTaken(to, from))
        return EEXIST;
    snapshot_.Rename(from, to);
    return 0;
}

RowSelection SelectedRows(const FileList& list) {
    return RowSelection(list);
}

std::string NewName(std::string_view oldName, std::string_view addedName, int digits,
                    std::int64_t counter) {
    const std::size_t width = static_cast<std::size_t>(std::clamp(digits, 1, 10));
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, counter).ptr;
    const std::size_t length = static_cast<std::size_t>(end - buffer);
    const std::string_view extension = ExtensionOf(oldName);

    std::string name;
    name.reserve(addedName.size() + std::max(width, length) + extension.size());
    name.append(addedName);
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

namespace {

void Prefetch(const RowSelection& rows, std::size_t item, const FolderView& view) {
    rows.Prefetch(item + kNamesAhead);
    if (item + kLookupsAhead < rows.size())
        view.Prefetch(rows.Name(item + kLookupsAhead));
    if (item + kEntriesAhead < rows.size())
        view.PrefetchEntry(rows.Name(item + kEntriesAhead));
}

void Prefetch(const std::vector<SelectedRow>&, std::size_t, const FolderView&) {}

// The walker over any list of rows: a selection of a list, or rows given
// one by one. Each row dealt with goes to `keep(item, action, error,
// number)`, which keeps it as its outcome asks.
template <typename Rows, typename Keep>
RunOutcome Walk(FolderView& view, const Rows& rows, const Naming& naming, RunControl* control,
                RunOutcome& outcome, Keep&& keep) {
    const std::string_view addedName = naming.addedName;
    if (IsAddedNameRefused(addedName)) {
        outcome.ending = RunEnding::AddedNameRefused;
        return std::move(outcome);
    }
    std::int64_t counter = naming.start;
    for (std::size_t item = 0; item < rows.size(); ++item) {
        Prefetch(rows, item, view);
        const SelectedRow row = rows[item];
        if (control) {
            // Between two moves: the one before has ended, the next has not
            // begun.
            if (control->StopRequested()) {
                outcome.ending = RunEnding::Cancelled;
                return std::move(outcome);
            }
            control->Report(outcome.RowCount(), rows.size(), row.name);
        }
        const EntryKind kind = view.KindOf(row.name);
        if (kind != EntryKind::File) {
            // Gone since the list was made, or a folder now: the number stays
            // free for the next file.
            keep(item, RowAction::Skip, kind == EntryKind::Directory ? EISDIR : ENOENT, 0, {});
            continue;
        }
        std::string newName = NewName(row.name, addedName, naming.digits, counter);
        if (newName == row.name) {
            outcome.stop = outcome.RowCount();
            keep(item, RowAction::Stop, 0, counter, std::move(newName));
            outcome.ending = RunEnding::StoppedAtSameName;
            return std::move(outcome);
        }
        const int error = view.Move(std::string(row.name), newName, &row.file);
        if (error == ENOENT) {
            // Vanished while the run went on: as if it had gone before.
            keep(item, RowAction::Skip, ENOENT, 0, {});
            continue;
        }
        // A failed move still uses up its number.
        keep(item, error == 0 ? RowAction::Move : RowAction::Fail, error, counter,
             std::move(newName));
        ++counter;
        if (platform::IsFolderLost(error)) {
            // Every further move would fail the same way.
            outcome.ending = RunEnding::FolderLost;
            return std::move(outcome);
        }
    }
    if (control)
        control->Report(rows.size(), rows.size(), {});
    outcome.ending = RunEnding::Completed;
    return std::move(outcome);
}

template <typename Rows>
RunOutcome WalkWhole(FolderView& view, const Rows& rows, const Naming& naming,
                     RunControl* control) {
    RunOutcome outcome;
    outcome.rows.reserve(rows.size());
    return Walk(view, rows, naming, control, outcome,
                [&](std::size_t item, RowAction action, int error, std::int64_t number,
                    std::string newName) {
                    const SelectedRow row = rows[item];
                    outcome.rows.push_back({row.row, std::string(row.name), std::move(newName),
                                            action, error, number});
                });
}

}  // namespace

RunOutcome WalkRun(FolderView& view, const RowSelection& rows, const Naming& naming,
                   RunControl* control, KeptRows kept) {
    if (kept == KeptRows::Whole)
        return WalkWhole(view, rows, naming, control);
    RunOutcome outcome;
    outcome.compact = CompactRows(rows, naming);
    outcome.compact.Reserve(rows.size());
    return Walk(view, rows, naming, control, outcome,
                [&](std::size_t item, RowAction action, int error, std::int64_t number,
                    const std::string&) { outcome.compact.Add(item, action, error, number); });
}

RunOutcome WalkRun(FolderView& view, const std::vector<SelectedRow>& rows, const Naming& naming,
                   RunControl* control) {
    return WalkWhole(view, rows, naming, control);
}

std::size_t RecordRoom(const RowSelection& rows, const Naming& naming) {
    std::size_t room = 0;
    for (const SelectedRow& row : rows)
        room +=
            MoveRoom(row.name.size(), naming.addedName.size() + 20 + ExtensionOf(row.name).size());
    return room;
}

RunOutcome PreviewRun(const RowSelection& rows, const platform::Directory& dir,
                      FolderSnapshot snapshot, const Naming& naming, KeptRows kept) {
    SimulatedFolderView view(std::move(snapshot), dir.IsWritable());
    RunOutcome outcome = WalkRun(view, rows, naming, nullptr, kept);
    outcome.folderPath = dir.AbsolutePath();
    return outcome;
}

RunOutcome ExecuteRun(const RowSelection& rows, const platform::Directory& dir,
                      FolderSnapshot snapshot, const Naming& naming, RunJournal& journal,
                      RunControl* control, KeptRows kept) {
    // The record's room is set aside before the first move.
    if (!rows.empty() && !IsAddedNameRefused(naming.addedName) && !journal.opened())
        (void)journal.Open(RecordRoom(rows, naming));  // BeforeRun tells the failure
    RealFolderView view(dir, std::move(snapshot), &journal);
    RunOutcome outcome = WalkRun(view, rows, naming, control, kept);
    outcome.recordError = platform::ErrnoOf(journal.Close());
    outcome.folderPath = dir.AbsolutePath();
    return outcome;
}

}  // namespace korimba
