#include "core/rename/run.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>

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

// The base of `counter`'s names followed by `rest` (below).
std::string Numbered(std::string_view addedName, int digits, std::int64_t counter,
                     std::string_view rest);

}  // namespace

std::size_t RunOutcome::Count(RowAction action) const {
    return CountAction(rows, action) + CountAction(compact, action);
}

std::size_t RunOutcome::SystemFilesSkipped() const {
    return CountAction(rows, RowAction::Skip, kSystemFileSkipped) +
           CountAction(compact, RowAction::Skip, kSystemFileSkipped);
}

RunTally RunOutcome::Tally() const {
    return TallyRows(
        RowCount(), [&](std::size_t i) { return ActionAt(i) == RowAction::Move; },
        [&](std::size_t i) { return MemberAt(i); });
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

RowSelection::RowSelection(const FileList& list, const FileGroups& groups) {
    if (groups.groups() == 0 && groups.litter() == 0) {
        // Every file on its own, as without groups.
        *this = RowSelection(list);
        return;
    }
    list_ = &list;
    groups_ = &groups;
    const std::size_t count = list.Count();
    // The groups walked: those with a selected main file (the first main
    // file counts as one, whatever it is). Every file of such a group is
    // marked; most folders have no group to mark.
    std::vector<bool> walked;
    if (groups.groups() != 0) {
        walked.assign(count, false);
        for (std::size_t row = 0; row < count; ++row) {
            if (groups.Role(row) != GroupRole::Leader)
                continue;
            bool walk = false;
            for (std::size_t member = row; member != FileGroups::kNone && !walk;
                 member = groups.NextMember(member))
                walk = list.IsSelected(member) && (member == row || !groups.IsCompanion(member));
            for (std::size_t member = row; walk && member != FileGroups::kNone;
                 member = groups.NextMember(member))
                walked[member] = true;
        }
    }
    // The selected files and at most every further member of a group.
    std::size_t selected = 0;
    for (std::size_t row = 0; row < count; ++row)
        selected += list.IsSelected(row) ? 1 : 0;
    rows_.reserve(std::min(count, selected + groups.members()));
    for (std::size_t row = 0; row < count; ++row) {
        const auto index = static_cast<std::uint32_t>(row);
        switch (groups.Role(row)) {
            case GroupRole::Litter:
                if (list.IsSelected(row))
                    rows_.push_back(index | kSystemFile);
                break;
            case GroupRole::Alone:
                if (list.IsSelected(row))
                    rows_.push_back(index | kOnItsOwn);
                break;
            case GroupRole::Leader:
                if (!walked[row])
                    break;
                rows_.push_back(index);
                for (std::size_t member = groups.NextMember(row); member != FileGroups::kNone;
                     member = groups.NextMember(member))
                    rows_.push_back(static_cast<std::uint32_t>(member) | kMember);
                break;
            case GroupRole::Member:
                if (!walked[row] && list.IsSelected(row))
                    rows_.push_back(index | kOnItsOwn);
                break;
        }
    }
}

SelectedRow RowSelection::operator[](std::size_t i) const {
    const std::uint32_t item = rows_[i];
    const std::size_t row = item & kRowBits;
    const FileRow file = list_->Entry(row);
    return {row,
            file.name,
            {file.size, file.created, file.modified, file.inode, file.birthNanoseconds},
            (item & kMember) != 0,
            (item & kSystemFile) != 0};
}

std::string RowSelection::MemberNewName(std::size_t i, std::string_view name, const Naming& naming,
                                        std::int64_t counter) const {
    // The base and what the name keeps after it made at once.
    const std::size_t row = rows_[i] & kRowBits;
    std::string newName =
        Numbered(naming.addedName, naming.digits, counter, groups_->KeptAfter(row, name));
    if (const std::string_view before = groups_->KeptBefore(row, name); !before.empty())
        newName.insert(0, before);
    return newName;
}

std::size_t RowSelection::KeptBytes(std::size_t i, std::string_view name) const {
    if (groups_ == nullptr || (rows_[i] & kOnItsOwn) != 0)
        return ExtensionOf(name).size();
    return groups_->KeptBytes(rows_[i] & kRowBits, name);
}

void RowSelection::Prefetch(std::size_t i) const {
    if (i < rows_.size())
        platform::PrefetchForReading(Name(i).data());
}

void CompactRows::Add(std::size_t item, RowAction action, int error, std::int64_t number) {
    rows_.push_back({number, static_cast<std::uint32_t>(item), static_cast<std::uint16_t>(error),
                     static_cast<std::uint8_t>(action), 0});
}

RowOutcome CompactRows::At(std::size_t i) const {
    if (i + kNamesAhead < rows_.size())
        walked_->Prefetch(rows_[i + kNamesAhead].item);  // the rows are read in turn
    const Row& r = rows_[i];
    const SelectedRow row = (*walked_)[r.item];
    const auto action = static_cast<RowAction>(r.action);
    std::string newName;
    if (action != RowAction::Skip)
        newName = walked_->NewNameOf(r.item, row.name, naming_, r.number);
    return {row.row,   std::string(row.name), std::move(newName), action, r.error, r.number,
            row.member};
}

RealFolderView::RealFolderView(const platform::Directory& dir, FolderSnapshot snapshot,
                               MoveObserver* observer)
    : dir_(dir),
      observer_(observer),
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

namespace {

// What holds a new name that is taken: a folder (kFolderHoldsName) or a file
// (EEXIST), as the snapshot knows it.
int TakenBy(const FolderSnapshot& snapshot, std::string_view to) {
    const std::optional<std::string_view> held = snapshot.HeldName(to);
    return held && snapshot.KindOf(*held) == EntryKind::Directory ? kFolderHoldsName : EEXIST;
}

}  // namespace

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
    if (error != EEXIST)
        return error;
    if (snapshot_.HeldName(to))
        return TakenBy(snapshot_, to);
    // A name the listing did not see is looked at.
    const platform::Result<platform::Directory::Status> status = dir_.StatusOf(to.c_str());
    return status && status->kind == platform::Directory::Kind::Directory ? kFolderHoldsName
                                                                          : EEXIST;
}

int RealFolderView::Refusal(const std::string& from, const std::string& to) {
    if (to.size() > NAME_MAX)
        return ENAMETOOLONG;
    return snapshot_.IsTaken(to, from) ? TakenBy(snapshot_, to) : 0;
}

int SimulatedFolderView::Refusal(const std::string& from, const std::string& to) {
    if (!writable_)
        return EACCES;
    if (const int refused = snapshot_.RefusalOf(from))
        return refused;
    if (to.size() > maxNameLength_)
        return ENAMETOOLONG;
    return snapshot_.IsTaken(to, from) ? TakenBy(snapshot_, to) : 0;
}

int SimulatedFolderView::Move(const std::string& from, const std::string& to,
                              const KnownFile* /*listed*/) {
    if (!snapshot_.Contains(from))
        return ENOENT;
    if (const int refused = Refusal(from, to))
        return refused;
    snapshot_.Rename(from, to);
    return 0;
}

RowSelection SelectedRows(const FileList& list) {
    return RowSelection(list);
}

namespace {

// The base of `counter`'s names followed by `rest`.
std::string Numbered(std::string_view addedName, int digits, std::int64_t counter,
                     std::string_view rest) {
    const std::size_t width = static_cast<std::size_t>(std::clamp(digits, 1, 10));
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, counter).ptr;
    const std::size_t length = static_cast<std::size_t>(end - buffer);

    std::string name;
    name.reserve(addedName.size() + std::max(width, length) + rest.size());
    name.append(addedName);
    if (length < width)
        name.append(width - length, '0');
    name.append(buffer, length);
    name.append(rest);
    return name;
}

}  // namespace

std::string NumberedBase(std::string_view addedName, int digits, std::int64_t counter) {
    return Numbered(addedName, digits, counter, {});
}

std::string NewName(std::string_view oldName, std::string_view addedName, int digits,
                    std::int64_t counter) {
    return Numbered(addedName, digits, counter, ExtensionOf(oldName));
}

AddedNameRefusal RefusalOfAddedName(std::string_view addedName) {
    if (addedName.find('/') != std::string_view::npos)
        return AddedNameRefusal::Slash;
    if (addedName.find('\0') != std::string_view::npos ||
        addedName.find('\n') != std::string_view::npos)
        return AddedNameRefusal::NulOrNewline;
    return AddedNameRefusal::None;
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

// What the walker asks of the rows beyond a row's own fields, for a
// selection of a list and for rows given one by one (never in groups).
bool ContinuesGroup(const RowSelection& rows, std::size_t item) {
    return rows.ContinuesGroup(item);
}
bool ContinuesGroup(const std::vector<SelectedRow>&, std::size_t) {
    return false;
}
bool Grouped(const RowSelection& rows) {
    return rows.grouped();
}
bool Grouped(const std::vector<SelectedRow>&) {
    return false;
}
std::string NewNameOf(const RowSelection& rows, std::size_t item, std::string_view name,
                      const Naming& naming, std::int64_t counter) {
    return rows.NewNameOf(item, name, naming, counter);
}
std::string NewNameOf(const std::vector<SelectedRow>&, std::size_t, std::string_view name,
                      const Naming& naming, std::int64_t counter) {
    return NewName(name, naming.addedName, naming.digits, counter);
}

// What became of a group.
enum class GroupEnding { Walked, Stopped, FolderLost };

// A group, rows [first, end) of `rows`: one number, all or nothing. Each
// member's row goes to `keep` in the walk's order.
template <typename Rows, typename Keep>
GroupEnding WalkGroup(FolderView& view, const Rows& rows, std::size_t first, std::size_t end,
                      const Naming& naming, std::int64_t& counter, RunOutcome& outcome,
                      Keep& keep) {
    struct Member {
        std::size_t item;
        SelectedRow row;
        std::string oldName;
        std::string newName;
        RowAction action = RowAction::Fail;
        int error = kGroupHeldBack;
    };
    std::vector<Member> members;
    members.reserve(end - first);
    // Keeps the rows of the first `count` members as they stand.
    const auto keepMembers = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            Member& member = members[i];
            const bool skipped = member.action == RowAction::Skip;
            keep(member.item, member.action, member.error, skipped ? 0 : counter,
                 skipped ? std::string() : std::move(member.newName));
        }
    };
    bool anyFile = false;
    for (std::size_t item = first; item < end; ++item) {
        Member& member = members.emplace_back();
        member.item = item;
        member.row = rows[item];
        member.oldName = member.row.name;
        if (const int passed = view.PassOverReason(member.row.name)) {
            // Gone since the list was made, or a folder now: the rest go on.
            member.action = RowAction::Skip;
            member.error = passed;
            continue;
        }
        anyFile = true;
        member.newName = NewNameOf(rows, item, member.row.name, naming, counter);
        if (member.newName == member.oldName) {
            // A member that would keep its name stops the run before any
            // member moves; the members before it are held back, so that
            // the stop shows in its group.
            std::string sameName = std::move(member.newName);
            keepMembers(members.size() - 1);
            outcome.stop = outcome.RowCount();
            keep(item, RowAction::Stop, 0, counter, std::move(sameName));
            outcome.ending = RunEnding::StoppedAtSameName;
            return GroupEnding::Stopped;
        }
    }
    const auto keepAll = [&] { keepMembers(members.size()); };
    if (!anyFile) {
        keepAll();  // the number stays free for the next file
        return GroupEnding::Walked;
    }
    // Every target looked at before anything moves: one held by another
    // file, or too long, fails the whole group.
    for (Member& member : members) {
        if (member.action == RowAction::Skip)
            continue;
        if (const int refused = view.Refusal(member.oldName, member.newName)) {
            member.error = refused;
            keepAll();
            ++counter;  // a failed group still uses up its number
            return GroupEnding::Walked;
        }
    }
    GroupEnding ending = GroupEnding::Walked;
    view.MovesOfGroup(first + 1);  // the record keeps the members together
    for (std::size_t i = 0; i < members.size(); ++i) {
        Member& member = members[i];
        if (member.action == RowAction::Skip)
            continue;
        const int error = view.Move(member.oldName, member.newName, &member.row.file);
        if (error == 0) {
            member.action = RowAction::Move;
            member.error = 0;
            continue;
        }
        if (error == ENOENT) {
            // Vanished while the run went on: as if it had gone before.
            member.action = RowAction::Skip;
            member.error = ENOENT;
            continue;
        }
        // The members already moved go back, the last first; one that
        // cannot keeps its new name, and says why.
        member.error = error;
        for (std::size_t j = i; j-- > 0;) {
            Member& moved = members[j];
            if (moved.action != RowAction::Move)
                continue;
            const int back = view.Move(moved.newName, moved.oldName, nullptr);
            if (back == 0) {
                moved.action = RowAction::Fail;
                moved.error = kGroupHeldBack;
            } else {
                moved.error = back;
            }
        }
        if (platform::IsFolderLost(error))
            ending = GroupEnding::FolderLost;
        break;
    }
    view.MovesOfGroup(0);
    keepAll();
    ++counter;
    if (ending == GroupEnding::FolderLost)
        outcome.ending = RunEnding::FolderLost;
    return ending;
}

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
        if (Grouped(rows) && row.systemFile) {
            keep(item, RowAction::Skip, kSystemFileSkipped, 0, {});
            continue;
        }
        if (Grouped(rows) && item + 1 < rows.size() && ContinuesGroup(rows, item + 1)) {
            std::size_t end = item + 1;
            while (end < rows.size() && ContinuesGroup(rows, end))
                ++end;
            const GroupEnding ending =
                WalkGroup(view, rows, item, end, naming, counter, outcome, keep);
            if (ending != GroupEnding::Walked)
                return std::move(outcome);
            item = end - 1;
            continue;
        }
        if (const int passed = view.PassOverReason(row.name)) {
            // Gone since the list was made, a folder now, or one file under
            // two names: the number stays free for the next file.
            keep(item, RowAction::Skip, passed, 0, {});
            continue;
        }
        std::string newName = NewNameOf(rows, item, row.name, naming, counter);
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
                                            action, error, number, row.member});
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
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string_view name = rows.Name(i);
        // A group's members may be moved back: they count twice.
        const std::size_t moves =
            rows.grouped() &&
                    (rows.ContinuesGroup(i) || (i + 1 < rows.size() && rows.ContinuesGroup(i + 1)))
                ? 2
                : 1;
        room +=
            moves * MoveRoom(name.size(), naming.addedName.size() + 20 + rows.KeptBytes(i, name));
    }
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
    outcome.recordError = platform::ErrnoOf(journal.Close(outcome.Tally()));
    outcome.folderPath = dir.AbsolutePath();
    return outcome;
}

}  // namespace korimba
