#include "core/rename/resequence.h"

#include <algorithm>
#include <cerrno>
#include <functional>

#include "core/action_count.h"
#include "core/folder/name_parts.h"
#include "core/undo/run_journal.h"
#include "platform/directory.h"
#include "platform/random.h"

namespace korimba {
namespace {

constexpr std::uint32_t kNone = UINT32_MAX;

// Orders the moves of a plan without conflicts: each file whose target is
// held by another selected file (`next`) moves after that one; a cycle is
// opened by parking its first file under the temporary name.
void OrderSteps(ResequencePlan& plan, const std::vector<std::uint32_t>& next) {
    enum : std::uint8_t { kOpen, kOnWalk, kPlaced };
    const std::size_t count = plan.rows.size();
    std::vector<std::uint8_t> mark(count, kOpen);
    std::vector<std::uint32_t> walk;
    for (std::uint32_t first = 0; first < count; ++first) {
        if (plan.rows.ActionAt(first) != ResequenceAction::Move || mark[first] != kOpen)
            continue;
        // Follow the targets from `first` until one is free: it is free from
        // the start, or its holder has moved by then, or the walk comes back
        // to `first` (a cycle). No other file can come up twice: no two
        // targets are held by the same file.
        walk.assign(1, first);
        mark[first] = kOnWalk;
        bool cycle = false;
        for (std::uint32_t at = first;;) {
            const std::uint32_t holder = next[at];
            if (holder == kNone || mark[holder] == kPlaced)
                break;
            if (holder == first) {
                cycle = true;
                break;
            }
            if (mark[holder] == kOnWalk)
                break;  // cannot happen; the no-replace move would refuse it
            mark[holder] = kOnWalk;
            walk.push_back(holder);
            at = holder;
        }
        if (!cycle) {
            // The free end first, back to `first`.
            for (auto it = walk.rbegin(); it != walk.rend(); ++it)
                plan.steps.push_back({ResequenceStep::Kind::Direct, *it});
        } else {
            // Park `first`; its name is the target of the walk's last file,
            // whose name is the target of the one before, and so on; the
            // parked file then takes the name the second one left.
            plan.steps.push_back({ResequenceStep::Kind::Park, first});
            for (std::size_t i = walk.size() - 1; i > 0; --i)
                plan.steps.push_back({ResequenceStep::Kind::Direct, walk[i]});
            plan.steps.push_back({ResequenceStep::Kind::Unpark, first});
            plan.rows.SetAction(first, ResequenceAction::ViaTemporary);
            ++plan.cycles;
        }
        for (const std::uint32_t item : walk)
            mark[item] = kPlaced;
    }
}

// The plan's rows by their names: an open-addressing table of row numbers,
// each found through its own name as the rows read it (nothing copied).
class RowsByName {
  public:
    RowsByName(const ResequenceRows& rows, std::size_t count) : rows_(rows) {
        std::size_t size = 64;
        while (size < count * 2)
            size *= 2;
        slots_.assign(size, Slot{});
    }
    void Add(std::uint32_t row) {
        const std::string_view name = rows_.OldNameAt(row);
        const std::uint32_t hash = HashOf(name);
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash & mask;
        while (slots_[i].row != kNone)
            i = (i + 1) & mask;
        slots_[i] = {row, hash};
    }
    const std::uint32_t* Find(std::string_view name) const {
        const std::uint32_t hash = HashOf(name);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask; slots_[i].row != kNone; i = (i + 1) & mask) {
            if (slots_[i].hash == hash && rows_.OldNameAt(slots_[i].row) == name)
                return &slots_[i].row;
        }
        return nullptr;
    }

  private:
    struct Slot {
        std::uint32_t row = kNone;
        std::uint32_t hash = 0;
    };
    static std::uint32_t HashOf(std::string_view name) {
        const std::size_t h = std::hash<std::string_view>{}(name);
        return static_cast<std::uint32_t>(h ^ (h >> 32));
    }
    const ResequenceRows& rows_;
    std::vector<Slot> slots_;
};

// A conflict on any member of a group is a conflict of its group: its other
// members that would move are conflicts too, held back by it.
void HoldBackGroupsInConflict(ResequencePlan& plan, const RowSelection& rows) {
    const std::size_t count = plan.rows.size();
    for (std::size_t first = 0; first < count;) {
        std::size_t end = first + 1;
        while (end < count && rows.ContinuesGroup(plan.rows.ItemAt(end)))
            ++end;
        bool conflict = false;
        for (std::size_t i = first; i < end; ++i)
            conflict |= plan.rows.ActionAt(i) == ResequenceAction::Conflict;
        for (std::size_t i = first; conflict && i < end; ++i) {
            const ResequenceAction action = plan.rows.ActionAt(i);
            if (action == ResequenceAction::Move || action == ResequenceAction::Stay) {
                plan.rows.SetAction(i, ResequenceAction::Conflict);
                plan.rows.SetError(i, kGroupHeldBack);
            }
        }
        first = end;
    }
}

}  // namespace

ResequenceRow ResequenceRows::operator[](std::size_t i) const {
    const Row& r = rows_[i];
    const SelectedRow row = selection_[r.item];
    return {row.row,
            std::string(row.name),
            NewNameAt(i),
            static_cast<ResequenceAction>(r.action),
            r.number,
            r.error,
            r.heldBy == kNoHolder ? std::string() : heldBy_[r.heldBy],
            static_cast<ResequenceState>(r.state),
            row.file,
            row.member};
}

std::string ResequenceRows::NewNameAt(std::size_t i) const {
    const Row& r = rows_[i];
    if (static_cast<ResequenceAction>(r.action) == ResequenceAction::Skip)
        return {};
    return selection_.NewNameOf(r.item, naming_, r.number);
}

void ResequenceRows::Add(std::size_t item, ResequenceAction action, std::int64_t number,
                         int error) {
    rows_.push_back({number, static_cast<std::uint32_t>(item), kNoHolder,
                     static_cast<std::uint16_t>(error), static_cast<std::uint8_t>(action),
                     static_cast<std::uint8_t>(ResequenceState::Planned)});
}

void ResequenceRows::SetHeldBy(std::size_t i, std::string_view holder) {
    rows_[i].heldBy = static_cast<std::uint32_t>(heldBy_.size());
    heldBy_.emplace_back(holder);
}

std::size_t ResequencePlan::Count(ResequenceAction action) const {
    return CountAction(rows, action);
}

std::size_t ResequenceOutcome::Count(ResequenceAction action) const {
    return CountAction(rows, action);
}

std::size_t ResequenceOutcome::SystemFilesSkipped() const {
    return CountAction(rows, ResequenceAction::Skip, kSystemFileSkipped);
}

RunTally ResequenceOutcome::Tally() const {
    return TallyRows(
        rows.size(),
        [&](std::size_t i) {
            const ResequenceState state = rows.StateAt(i);
            return (state == ResequenceState::Done && rows.ActionAt(i) != ResequenceAction::Stay) ||
                   state == ResequenceState::Temporary;
        },
        [&](std::size_t i) { return rows.MemberAt(i); });
}

std::size_t ResequenceOutcome::Count(ResequenceState state) const {
    std::size_t count = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
        count += rows.ActionAt(i) != ResequenceAction::Skip && rows.StateAt(i) == state ? 1 : 0;
    return count;
}

std::string TemporaryNameFor(const std::function<bool(std::string_view)>& taken,
                             const std::function<std::uint64_t()>& random) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (;;) {
        std::uint64_t bits = random();
        std::string name(kParkedPrefix);
        for (std::size_t i = 0; i < kParkedDigits; ++i, bits >>= 4)
            name.push_back(kHex[bits & 0xF]);
        name += kParkedSuffix;
        if (!taken(name))
            return name;
    }
}

ResequencePlan PlanResequence(const FolderSnapshot& snapshot, const RowSelection& rows,
                              std::string_view addedName, int digits, std::int64_t start,
                              std::size_t maxNameLength) {
    ResequencePlan plan;
    plan.rows = ResequenceRows(rows, Naming{std::string(addedName), digits, start});
    plan.rows.Reserve(rows.size());
    // The selected files by their names as the folder spells them: a row
    // that goes into the plan is one the snapshot finds byte for byte.
    RowsByName selected(plan.rows, rows.size());
    const Naming naming{std::string(addedName), digits, start};
    // A group's members take one number; the next group or file the next
    // one, where this one's was used.
    std::int64_t number = start;
    bool numberUsed = false;
    for (std::size_t item = 0; item < rows.size(); ++item) {
        if (!rows.ContinuesGroup(item) && numberUsed) {
            ++number;
            numberUsed = false;
        }
        const SelectedRow row = rows[item];
        if (row.systemFile) {
            plan.rows.Add(item, ResequenceAction::Skip, 0, kSystemFileSkipped);
            continue;
        }
        const EntryKind kind = snapshot.KindOf(row.name);
        if (kind != EntryKind::File) {
            // Gone since the list was made, or a folder now: the number stays
            // free for the next file.
            plan.rows.Add(item, ResequenceAction::Skip, 0,
                          kind == EntryKind::Directory ? EISDIR : ENOENT);
            continue;
        }
        const std::string target = rows.NewNameOf(item, naming, number);
        ResequenceAction action =
            target == row.name ? ResequenceAction::Stay : ResequenceAction::Move;
        int error = 0;
        if (action == ResequenceAction::Move && target.size() > maxNameLength) {
            action = ResequenceAction::Conflict;
            error = ENAMETOOLONG;
        }
        const auto index = static_cast<std::uint32_t>(plan.rows.size());
        plan.rows.Add(item, action, number, error);
        selected.Add(index);
        numberUsed = true;
    }

    // Who holds each target. The snapshot compares the names as the folder
    // does; the name it gives back is the holder's own.
    const std::size_t count = plan.rows.size();
    std::vector<std::uint32_t> next(count, kNone);
    std::vector<bool> claimed(count, false);
    bool conflicts = plan.Count(ResequenceAction::Conflict) > 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (plan.rows.ActionAt(i) != ResequenceAction::Move)
            continue;
        const std::string newName = plan.rows.NewNameAt(i);
        const std::optional<std::string_view> holder = snapshot.HeldName(newName);
        if (!holder)
            continue;  // free
        const std::string_view oldName = plan.rows.OldNameAt(i);
        if (*holder == snapshot.HeldName(oldName).value_or(oldName))
            continue;  // the file itself: only the way its name is written changes
        if (const std::uint32_t* other = selected.Find(*holder);
            other != nullptr && plan.rows.ActionAt(*other) == ResequenceAction::Move &&
            !claimed[*other]) {
            next[i] = *other;  // free once that file has moved away
            claimed[*other] = true;
            continue;
        }
        // A file that is not selected, one that does not move, or a folder.
        plan.rows.SetAction(i, ResequenceAction::Conflict);
        plan.rows.SetError(i, snapshot.KindOf(*holder) == EntryKind::Directory ? EISDIR : EEXIST);
        plan.rows.SetHeldBy(i, *holder);
        conflicts = true;
    }
    if (conflicts) {
        HoldBackGroupsInConflict(plan, rows);
        return plan;
    }

    OrderSteps(plan, next);
    if (plan.cycles > 0) {
        plan.temporaryName = TemporaryNameFor(
            [&](std::string_view name) {
                if (snapshot.Contains(name))
                    return true;
                for (std::size_t i = 0; i < plan.rows.size(); ++i) {
                    if (plan.rows.NewNameAt(i) == name)
                        return true;
                }
                return false;
            },
            platform::RandomBits);
    }
    return plan;
}

ResequenceOutcome CarryOutResequence(ResequencePlan plan, FolderView& view, RunControl* control) {
    ResequenceOutcome outcome;
    outcome.temporaryName = std::move(plan.temporaryName);
    outcome.cycles = plan.cycles;
    outcome.plannedMoves = plan.steps.size();
    outcome.rows = std::move(plan.rows);
    ResequenceRows& rows = outcome.rows;
    if (outcome.Count(ResequenceAction::Conflict) > 0) {
        outcome.ending = ResequenceEnding::Conflicts;
        return outcome;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows.ActionAt(i) != ResequenceAction::Skip)
            rows.SetState(i, rows.ActionAt(i) == ResequenceAction::Stay
                                 ? ResequenceState::Done
                                 : ResequenceState::Unchanged);
    }

    // The group of a file of the plan, for the record: its first row's
    // place + 1, or 0 for a file on its own.
    const auto groupOf = [&](std::size_t item) -> std::uint64_t {
        std::size_t first = item;
        while (first > 0 && rows.MemberAt(first))
            --first;
        const bool grouped = first != item || (item + 1 < rows.size() && rows.MemberAt(item + 1));
        return grouped ? first + 1 : 0;
    };
    // Moves a file of the plan, telling the view what its row listed.
    auto move = [&](const std::string& from, const std::string& to, std::size_t item) {
        const KnownFile file = rows.FileAt(item);
        view.MovesOfGroup(groupOf(item));
        return view.Move(from, to, file.inode != 0 ? &file : nullptr);
    };
    const std::string& temporary = outcome.temporaryName;
    constexpr std::size_t kNobody = SIZE_MAX;
    std::size_t parked = kNobody;         // the file under the temporary name
    std::vector<std::size_t> cycleMoved;  // the files of its cycle moved since
    for (const ResequenceStep& step : plan.steps) {
        const std::size_t item = step.item;
        const std::string from = step.kind == ResequenceStep::Kind::Unpark
                                     ? temporary
                                     : std::string(rows.OldNameAt(item));
        const std::string to =
            step.kind == ResequenceStep::Kind::Park ? temporary : rows.NewNameAt(item);
        if (control) {
            // A cycle, once begun, is finished: a stop takes effect only
            // where no file is parked.
            if (parked == kNobody && control->StopRequested()) {
                outcome.ending = ResequenceEnding::Cancelled;
                break;
            }
            control->Report(outcome.moves, outcome.plannedMoves, from);
        }
        // Every move of the plan takes a selected file: from its own name
        // (which no earlier move targets), or from the temporary name.
        const int error = move(from, to, item);
        if (error == 0) {
            ++outcome.moves;
            switch (step.kind) {
                case ResequenceStep::Kind::Park:
                    parked = item;
                    cycleMoved.clear();
                    break;
                case ResequenceStep::Kind::Direct:
                    rows.SetState(item, ResequenceState::Done);
                    if (parked != kNobody)
                        cycleMoved.push_back(item);
                    break;
                case ResequenceStep::Kind::Unpark:
                    rows.SetState(item, ResequenceState::Done);
                    parked = kNobody;
                    break;
            }
            continue;
        }

        // The folder is not what the plan was made from: stop here.
        outcome.ending = ResequenceEnding::MoveFailed;
        outcome.failedRow = item;
        outcome.failedFrom = from;
        outcome.failedTo = to;
        outcome.failedError = error;
        rows.SetError(item, error);
        if (step.kind != ResequenceStep::Kind::Unpark)
            rows.SetState(item, ResequenceState::Failed);
        if (parked != kNobody) {
            // The cycle cannot be finished: what of it has moved goes back,
            // last first, each to the name the one after it has just left;
            // then the parked file returns to its own name.
            bool back = true;
            for (auto it = cycleMoved.rbegin(); back && it != cycleMoved.rend(); ++it) {
                back = move(rows.NewNameAt(*it), std::string(rows.OldNameAt(*it)), *it) == 0;
                if (back) {
                    ++outcome.moves;
                    rows.SetState(*it, ResequenceState::MovedBack);
                }
            }
            if (back && move(temporary, std::string(rows.OldNameAt(parked)), parked) == 0) {
                ++outcome.moves;
                rows.SetState(parked, step.kind == ResequenceStep::Kind::Unpark
                                          ? ResequenceState::Failed
                                          : ResequenceState::MovedBack);
            } else {
                rows.SetState(parked, ResequenceState::Temporary);
            }
        }
        break;
    }
    return outcome;
}

std::size_t RecordRoom(const ResequencePlan& plan) {
    // Each file moves at most once, a cycle's first file twice (through the
    // temporary name), and a failure may move a cycle's files back once more.
    std::size_t room = 0;
    for (std::size_t i = 0; i < plan.rows.size(); ++i)
        room += 3 * MoveRoom(plan.rows.OldNameAt(i).size(),
                             std::max(plan.rows.NewNameAt(i).size(), plan.temporaryName.size()));
    return room;
}

ResequenceOutcome PreviewResequence(ResequencePlan plan, const platform::Directory& dir,
                                    FolderSnapshot snapshot) {
    SimulatedFolderView view(std::move(snapshot), dir.IsWritable());
    ResequenceOutcome outcome = CarryOutResequence(std::move(plan), view);
    outcome.folderPath = dir.AbsolutePath();
    return outcome;
}

ResequenceOutcome ExecuteResequence(ResequencePlan plan, const platform::Directory& dir,
                                    FolderSnapshot snapshot, RunJournal& journal,
                                    RunControl* control) {
    // The record's room is set aside before the first move.
    if (!plan.rows.empty() && !journal.opened())
        (void)journal.Open(RecordRoom(plan));  // BeforeRun tells the failure
    RealFolderView view(dir, std::move(snapshot), &journal);
    ResequenceOutcome outcome = CarryOutResequence(std::move(plan), view, control);
    outcome.recordError = platform::ErrnoOf(journal.Close(outcome.Tally()));
    outcome.folderPath = dir.AbsolutePath();
    return outcome;
}

namespace {

// The renumbering of `rows` in a folder, planned against `snapshot` and
// carried out by `carryOut`; an added name that is refused plans nothing.
template <typename CarryOut>
ResequenceOutcome Renumber(const RowSelection& rows, FolderSnapshot& snapshot, const Naming& naming,
                           CarryOut&& carryOut) {
    if (IsAddedNameRefused(naming.addedName)) {
        ResequenceOutcome outcome;
        outcome.ending = ResequenceEnding::AddedNameRefused;
        return outcome;
    }
    return carryOut(PlanResequence(snapshot, rows, naming.addedName, naming.digits, naming.start));
}

}  // namespace

ResequenceOutcome PreviewResequence(const RowSelection& rows, const platform::Directory& dir,
                                    FolderSnapshot snapshot, const Naming& naming) {
    return Renumber(rows, snapshot, naming, [&](ResequencePlan plan) {
        return PreviewResequence(std::move(plan), dir, std::move(snapshot));
    });
}

ResequenceOutcome ExecuteResequence(const RowSelection& rows, const platform::Directory& dir,
                                    FolderSnapshot snapshot, const Naming& naming,
                                    RunJournal& journal, RunControl* control) {
    return Renumber(rows, snapshot, naming, [&](ResequencePlan plan) {
        return ExecuteResequence(std::move(plan), dir, std::move(snapshot), journal, control);
    });
}

}  // namespace korimba
