#include "core/renumber.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <random>

#include "core/name_table.h"
#include "core/run_journal.h"
#include "platform/directory.h"

namespace korimba {
namespace {

constexpr std::uint32_t kNone = UINT32_MAX;

std::uint64_t RandomBits() {
    std::uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, 0) == static_cast<ssize_t>(sizeof bits))
        return bits;
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ device();
}

// Orders the moves of a plan without conflicts: each file whose target is
// held by another selected file (`next`) moves after that one; a cycle is
// opened by parking its first file under the temporary name.
void OrderSteps(RenumberPlan& plan, const std::vector<std::uint32_t>& next) {
    enum : std::uint8_t { kOpen, kOnWalk, kPlaced };
    const std::size_t count = plan.rows.size();
    std::vector<std::uint8_t> mark(count, kOpen);
    std::vector<std::uint32_t> walk;
    for (std::uint32_t first = 0; first < count; ++first) {
        if (plan.rows[first].action != RenumberAction::Move || mark[first] != kOpen)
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
                plan.steps.push_back({RenumberStep::Kind::Direct, *it});
        } else {
            // Park `first`; its name is the target of the walk's last file,
            // whose name is the target of the one before, and so on; the
            // parked file then takes the name the second one left.
            plan.steps.push_back({RenumberStep::Kind::Park, first});
            for (std::size_t i = walk.size() - 1; i > 0; --i)
                plan.steps.push_back({RenumberStep::Kind::Direct, walk[i]});
            plan.steps.push_back({RenumberStep::Kind::Unpark, first});
            plan.rows[first].action = RenumberAction::ViaTemporary;
            ++plan.cycles;
        }
        for (const std::uint32_t item : walk)
            mark[item] = kPlaced;
    }
}

}  // namespace

std::size_t RenumberPlan::Count(RenumberAction action) const {
    return static_cast<std::size_t>(std::count_if(
        rows.begin(), rows.end(), [action](const RenumberRow& r) { return r.action == action; }));
}

std::size_t RenumberOutcome::Count(RenumberAction action) const {
    return static_cast<std::size_t>(std::count_if(
        rows.begin(), rows.end(), [action](const RenumberRow& r) { return r.action == action; }));
}

std::size_t RenumberOutcome::Count(RenumberState state) const {
    return static_cast<std::size_t>(
        std::count_if(rows.begin(), rows.end(), [state](const RenumberRow& r) {
            return r.action != RenumberAction::Skip && r.state == state;
        }));
}

std::string TemporaryNameFor(const std::function<bool(std::string_view)>& taken,
                             const std::function<std::uint64_t()>& random) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (;;) {
        std::uint64_t bits = random();
        std::string name = ".korimba-";
        for (int i = 0; i < 16; ++i, bits >>= 4)
            name.push_back(kHex[bits & 0xF]);
        name += ".tmp";
        if (!taken(name))
            return name;
    }
}

RenumberPlan PlanRenumber(const FolderSnapshot& snapshot, const RowSelection& rows,
                          std::string_view addedName, int digits, std::int64_t start,
                          std::size_t maxNameLength) {
    RenumberPlan plan;
    plan.rows.reserve(rows.size());
    // The selected files by their names as the folder spells them.
    NameTable<std::uint32_t> selected;
    selected.Reserve(rows.size());
    std::int64_t number = start;
    for (const SelectedRow& row : rows) {
        const EntryKind kind = snapshot.KindOf(row.name);
        if (kind != EntryKind::File) {
            // Gone since the list was made, or a folder now: the number stays
            // free for the next file.
            plan.rows.push_back({row.row,
                                 std::string(row.name),
                                 {},
                                 RenumberAction::Skip,
                                 0,
                                 kind == EntryKind::Directory ? EISDIR : ENOENT,
                                 {},
                                 RenumberState::Planned,
                                 row.file});
            continue;
        }
        std::string target = NewName(row.name, addedName, digits, number);
        RenumberAction action = target == row.name ? RenumberAction::Stay : RenumberAction::Move;
        int error = 0;
        if (action == RenumberAction::Move && target.size() > maxNameLength) {
            action = RenumberAction::Conflict;
            error = ENAMETOOLONG;
        }
        selected.Set(snapshot.HeldName(row.name).value_or(row.name),
                     static_cast<std::uint32_t>(plan.rows.size()));
        plan.rows.push_back({row.row,
                             std::string(row.name),
                             std::move(target),
                             action,
                             number,
                             error,
                             {},
                             RenumberState::Planned,
                             row.file});
        ++number;
    }

    // Who holds each target. The snapshot compares the names as the folder
    // does; the name it gives back is the holder's own.
    const std::size_t count = plan.rows.size();
    std::vector<std::uint32_t> next(count, kNone);
    std::vector<bool> claimed(count, false);
    bool conflicts = plan.Count(RenumberAction::Conflict) > 0;
    for (std::size_t i = 0; i < count; ++i) {
        RenumberRow& row = plan.rows[i];
        if (row.action != RenumberAction::Move)
            continue;
        const std::optional<std::string_view> holder = snapshot.HeldName(row.newName);
        if (!holder)
            continue;  // free
        if (*holder == snapshot.HeldName(row.oldName).value_or(row.oldName))
            continue;  // the file itself: only the way its name is written changes
        if (const std::uint32_t* other = selected.Find(*holder);
            other != nullptr && plan.rows[*other].action == RenumberAction::Move &&
            !claimed[*other]) {
            next[i] = *other;  // free once that file has moved away
            claimed[*other] = true;
            continue;
        }
        // A file that is not selected, one that does not move, or a folder.
        row.action = RenumberAction::Conflict;
        row.error = snapshot.KindOf(*holder) == EntryKind::Directory ? EISDIR : EEXIST;
        row.heldBy = std::string(*holder);
        conflicts = true;
    }
    if (conflicts)
        return plan;

    OrderSteps(plan, next);
    if (plan.cycles > 0) {
        plan.temporaryName = TemporaryNameFor(
            [&](std::string_view name) {
                return snapshot.Contains(name) ||
                       std::any_of(plan.rows.begin(), plan.rows.end(),
                                   [&](const RenumberRow& r) { return r.newName == name; });
            },
            RandomBits);
    }
    return plan;
}

RenumberOutcome CarryOutRenumber(RenumberPlan plan, FolderView& view, RunControl* control) {
    RenumberOutcome outcome;
    outcome.temporaryName = std::move(plan.temporaryName);
    outcome.cycles = plan.cycles;
    outcome.plannedMoves = plan.steps.size();
    outcome.rows = std::move(plan.rows);
    if (outcome.Count(RenumberAction::Conflict) > 0) {
        outcome.ending = RenumberEnding::Conflicts;
        return outcome;
    }
    for (RenumberRow& row : outcome.rows) {
        if (row.action != RenumberAction::Skip)
            row.state =
                row.action == RenumberAction::Stay ? RenumberState::Done : RenumberState::Unchanged;
    }

    const std::string& temporary = outcome.temporaryName;
    constexpr std::size_t kNobody = SIZE_MAX;
    std::size_t parked = kNobody;         // the file under the temporary name
    std::vector<std::size_t> cycleMoved;  // the files of its cycle moved since
    for (const RenumberStep& step : plan.steps) {
        RenumberRow& row = outcome.rows[step.item];
        const std::string& from = step.kind == RenumberStep::Kind::Unpark ? temporary : row.oldName;
        const std::string& to = step.kind == RenumberStep::Kind::Park ? temporary : row.newName;
        if (control) {
            // A cycle, once begun, is finished: a stop takes effect only
            // where no file is parked.
            if (parked == kNobody && control->StopRequested()) {
                outcome.ending = RenumberEnding::Cancelled;
                break;
            }
            control->Report(outcome.moves, outcome.plannedMoves, from);
        }
        // Every move of the plan takes a selected file: from its own name
        // (which no earlier move targets), or from the temporary name.
        const int error = view.Move(from, to, row.Listed());
        if (error == 0) {
            ++outcome.moves;
            switch (step.kind) {
                case RenumberStep::Kind::Park:
                    parked = step.item;
                    cycleMoved.clear();
                    break;
                case RenumberStep::Kind::Direct:
                    row.state = RenumberState::Done;
                    if (parked != kNobody)
                        cycleMoved.push_back(step.item);
                    break;
                case RenumberStep::Kind::Unpark:
                    row.state = RenumberState::Done;
                    parked = kNobody;
                    break;
            }
            continue;
        }

        // The folder is not what the plan was made from: stop here.
        outcome.ending = RenumberEnding::MoveFailed;
        outcome.failedRow = step.item;
        outcome.failedFrom = from;
        outcome.failedTo = to;
        outcome.failedError = error;
        row.error = error;
        if (step.kind != RenumberStep::Kind::Unpark)
            row.state = RenumberState::Failed;
        if (parked != kNobody) {
            // The cycle cannot be finished: what of it has moved goes back,
            // last first, each to the name the one after it has just left;
            // then the parked file returns to its own name.
            bool back = true;
            for (auto it = cycleMoved.rbegin(); back && it != cycleMoved.rend(); ++it) {
                RenumberRow& moved = outcome.rows[*it];
                back = view.Move(moved.newName, moved.oldName, moved.Listed()) == 0;
                if (back) {
                    ++outcome.moves;
                    moved.state = RenumberState::MovedBack;
                }
            }
            RenumberRow& parkedRow = outcome.rows[parked];
            if (back && view.Move(temporary, parkedRow.oldName, parkedRow.Listed()) == 0) {
                ++outcome.moves;
                parkedRow.state = step.kind == RenumberStep::Kind::Unpark
                                      ? RenumberState::Failed
                                      : RenumberState::MovedBack;
            } else {
                parkedRow.state = RenumberState::Temporary;
            }
        }
        break;
    }
    return outcome;
}

namespace {

// The renumbering of `rows` in a folder, as `walk` carries out its plan; an
// added name that is refused plans nothing.
template <typename Walk>
RenumberOutcome Renumber(const RowSelection& rows, const platform::Directory& dir,
                         FolderSnapshot& snapshot, const Naming& naming, Walk&& walk) {
    if (IsAddedNameRefused(naming.addedName)) {
        RenumberOutcome outcome;
        outcome.ending = RenumberEnding::AddedNameRefused;
        return outcome;
    }
    RenumberPlan plan = PlanRenumber(snapshot, rows, naming.addedName, naming.digits, naming.start);
    snapshot.Reserve(snapshot.size() + rows.size() + 1);  // room for every new name
    RenumberOutcome outcome = walk(std::move(plan));
    outcome.folderPath = dir.AbsolutePath();
    return outcome;
}

}  // namespace

RenumberOutcome PreviewRenumber(const RowSelection& rows, const platform::Directory& dir,
                                FolderSnapshot snapshot, const Naming& naming) {
    return Renumber(rows, dir, snapshot, naming, [&](RenumberPlan plan) {
        SimulatedFolderView view(std::move(snapshot), dir.IsWritable());
        return CarryOutRenumber(std::move(plan), view);
    });
}

RenumberOutcome ExecuteRenumber(const RowSelection& rows, const platform::Directory& dir,
                                FolderSnapshot snapshot, const Naming& naming, RunJournal& journal,
                                RunControl* control) {
    return Renumber(rows, dir, snapshot, naming, [&](RenumberPlan plan) {
        // The record's room is set aside before the first move: each file
        // moves at most once, a cycle's first file twice (through the
        // temporary name), and a failure may move a cycle's files back once
        // more.
        if (!rows.empty()) {
            std::size_t reserve = 0;
            for (const RenumberRow& row : plan.rows)
                reserve += 3 * RunJournal::MoveRoom(
                                   row.oldName.size(),
                                   std::max(row.newName.size(), plan.temporaryName.size()));
            journal.Open(reserve);
        }
        RealFolderView view(dir, std::move(snapshot), &journal);
        RenumberOutcome outcome = CarryOutRenumber(std::move(plan), view, control);
        outcome.undoRecordError = journal.Close();
        return outcome;
    });
}

}  // namespace korimba
