// Renumbering a folder that may already be numbered: every selected file, in
// list order, ends up named added name + number + its own extension (with
// groups, a group's members share a number, each keeping what follows the
// group's stem, and a conflict on any member is one of the whole group).
//
// Unlike the ordinary run, the whole batch is planned before anything moves,
// against the snapshot of the folder:
// - a file that already carries its target stays, and its number is used;
// - a target held by another selected file that moves away waits for that
//   file: a chain of such targets is moved from its free end;
// - a cycle of targets (a swap, a rotation) goes through one temporary hidden
//   name that no entry has: its first file is parked there, the others move
//   straight on, and the parked file then takes its target;
// - a target held by a file that is not selected, or by a folder, is a
//   conflict: the plan lists every one, and nothing moves.
// Each selected file moves at most once, plus one move per cycle.
//
// Carrying the plan out goes through a FolderView, so the real run and the
// preview (a simulated copy of the folder) walk the very same steps. A move
// that fails stops the run at once; no file is left under the temporary name
// where that can be helped: a parked file goes back to its own name, and the
// moves of its cycle made so far are moved back first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/folder/file_list.h"
#include "core/folder/folder_snapshot.h"
#include "core/rename/run.h"

namespace korimba {

namespace platform {
class Directory;
}

// What the plan does with one selected file.
enum class ResequenceAction {
    Stay,          // it already carries its target
    Move,          // it moves straight to its target
    ViaTemporary,  // it opens a cycle: parked under the temporary name, then
                   // moved to its target once the others have moved
    Conflict,      // its target cannot be had: `error` says why
    Skip,          // no file of that name any more (ENOENT), or a folder now
                   // (EISDIR); no number is used up
};

// Where a file is once the plan has been carried out (or would be, for a
// preview).
enum class ResequenceState {
    Planned,    // the plan was not carried out: it holds a conflict
    Done,       // it carries its target (a file that stays included)
    Unchanged,  // it keeps its own name: the run stopped before its move
    Failed,     // its own move failed (`error`); it keeps its own name
    MovedBack,  // it had moved, and was moved back to its own name when its
                // cycle could not be finished
    Temporary,  // it is left under the temporary name: it could be moved
                // neither on nor back
};

// One selected file of the plan, as its rows hand it out.
struct ResequenceRow {
    std::size_t row;      // index in the list
    std::string oldName;  // its name as the run found it
    std::string newName;  // its target; empty for Skip
    ResequenceAction action;
    std::int64_t number;  // its number; meaningless for Skip
    // errno: for Skip ENOENT, EISDIR or kSystemFileSkipped; for Conflict
    // EEXIST (a file that is not selected holds the target), EISDIR (a
    // folder holds it), ENAMETOOLONG or kGroupHeldBack (another member of its
    // group is in conflict); for Failed the error of its move. Else 0.
    int error = 0;
    std::string heldBy;  // Conflict by EEXIST or EISDIR: the entry holding the target
    ResequenceState state = ResequenceState::Planned;
    KnownFile file{};     // what its row holds of its file
    bool member = false;  // a further member of a group: of the nearest row before it
                          // that is not one

    // The file as listed, or nullptr where its row knows no inode.
    const KnownFile* Listed() const { return file.inode != 0 ? &file : nullptr; }
};

// The selected files of a plan, in list order: 24 bytes each. A row's names
// and file are read from the selected rows (whose list must stay as it is as
// long as these rows are used) and its target made again from the naming
// when the row is asked for.
class ResequenceRows {
  public:
    ResequenceRows() = default;
    ResequenceRows(const RowSelection& selection, Naming naming)
        : selection_(selection), naming_(std::move(naming)) {}

    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    ResequenceRow operator[](std::size_t i) const;

    // Walks the rows as values: `for (const ResequenceRow& row : rows)`.
    class Iterator {
      public:
        Iterator(const ResequenceRows* rows, std::size_t i) : rows_(rows), i_(i) {}
        ResequenceRow operator*() const { return (*rows_)[i_]; }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return i_ == other.i_; }

      private:
        const ResequenceRows* rows_;
        std::size_t i_;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, rows_.size()}; }

    // The parts of a row, without making the whole of it.
    ResequenceAction ActionAt(std::size_t i) const {
        return static_cast<ResequenceAction>(rows_[i].action);
    }
    ResequenceState StateAt(std::size_t i) const {
        return static_cast<ResequenceState>(rows_[i].state);
    }
    int ErrorAt(std::size_t i) const { return rows_[i].error; }
    bool MemberAt(std::size_t i) const { return selection_.ContinuesGroup(rows_[i].item); }
    std::string_view OldNameAt(std::size_t i) const { return selection_.Name(rows_[i].item); }
    // Row `i`'s place in the selection it was planned from.
    std::size_t ItemAt(std::size_t i) const { return rows_[i].item; }
    std::string NewNameAt(std::size_t i) const;
    KnownFile FileAt(std::size_t i) const { return selection_[rows_[i].item].file; }

    // What the planner and the run set.
    void Add(std::size_t item, ResequenceAction action, std::int64_t number, int error);
    void Reserve(std::size_t count) { rows_.reserve(count); }
    void SetAction(std::size_t i, ResequenceAction action) {
        rows_[i].action = static_cast<std::uint8_t>(action);
    }
    void SetState(std::size_t i, ResequenceState state) {
        rows_[i].state = static_cast<std::uint8_t>(state);
    }
    void SetError(std::size_t i, int error) { rows_[i].error = static_cast<std::uint16_t>(error); }
    void SetHeldBy(std::size_t i, std::string_view holder);

  private:
    static constexpr std::uint32_t kNoHolder = UINT32_MAX;
    struct Row {
        std::int64_t number;
        std::uint32_t item;    // its place in the selection
        std::uint32_t heldBy;  // into heldBy_, or kNoHolder
        std::uint16_t error;
        std::uint8_t action;
        std::uint8_t state;
    };
    static_assert(sizeof(Row) == 24);

    RowSelection selection_;
    Naming naming_;
    std::vector<Row> rows_;
    std::vector<std::string> heldBy_;  // the holders of conflicts' targets
};

// One move of the plan.
struct ResequenceStep {
    enum class Kind : std::uint8_t {
        Direct,  // oldName -> newName
        Park,    // oldName -> the temporary name
        Unpark,  // the temporary name -> newName
    };
    Kind kind;
    std::uint32_t item;  // index into the plan's rows
};

struct ResequencePlan {
    ResequenceRows rows;                // the selected rows, in list order
    std::vector<ResequenceStep> steps;  // the moves in the order they happen;
                                        // none where the plan has a conflict
    std::string temporaryName;          // the name the cycles go through; empty
                                        // where there is no cycle
    std::size_t cycles = 0;

    std::size_t Count(ResequenceAction action) const;
};

// Plans the renumbering of `rows` (in list order) against what `snapshot`
// says the folder holds: numbers from `start`, `digits` wide. Names longer
// than `maxNameLength` bytes are conflicts. The added name must not be one
// that IsAddedNameRefused refuses.
ResequencePlan PlanResequence(const FolderSnapshot& snapshot, const RowSelection& rows,
                              std::string_view addedName, int digits, std::int64_t start,
                              std::size_t maxNameLength = 255);

// A hidden name with a random part (from `random`, 64 bits a call) for which
// `taken` is false: a new random part is drawn until one is free.
std::string TemporaryNameFor(const std::function<bool(std::string_view)>& taken,
                             const std::function<std::uint64_t()>& random);

enum class ResequenceEnding {
    Completed,         // every step made; every file carries its target
    Conflicts,         // the plan holds conflicts: nothing moved
    MoveFailed,        // a move failed and the run stopped there
    Cancelled,         // stopped on request after the move in progress, or, inside a
                       // cycle already begun, once the cycle was closed: the files
                       // moved carry their targets, the rest their own names
    AddedNameRefused,  // the added name holds '/' or a NUL byte: nothing moved
};

struct ResequenceOutcome {
    ResequenceEnding ending = ResequenceEnding::Completed;
    std::string folderPath;                // absolute, "/" for the root
    ResequenceRows rows;                   // the selected rows, in list order
    std::string temporaryName;             // as in the plan
    std::size_t cycles = 0;                // cycles in the plan
    std::size_t plannedMoves = 0;          // moves the plan holds
    std::size_t moves = 0;                 // moves made, those that moved files back included
    std::optional<std::size_t> failedRow;  // MoveFailed: index into `rows` of the file
                                           // whose move failed
    std::string failedFrom, failedTo;      // MoveFailed: that move
    int failedError = 0;                   // MoveFailed: its errno
    // errno where an executed run that moved files could not keep a record
    // of them for undo (the run goes on all the same); 0 when recorded.
    int recordError = 0;

    std::size_t Count(ResequenceAction action) const;
    std::size_t Count(ResequenceState state) const;
    // The system files passed over (Skip rows of kSystemFileSkipped).
    std::size_t SystemFilesSkipped() const;
    // The files the run renamed (moved to their targets, or left under the
    // temporary name), and the groups among them.
    RunTally Tally() const;
};

// Carries `plan` out through `view`, step by step (see the top of this file).
// With a `control`, each move is reported, and a stop asked for ends the run
// before the next move that is not inside a cycle: no file is ever left
// under the temporary name by a stop.
ResequenceOutcome CarryOutResequence(ResequencePlan plan, FolderView& view,
                                     RunControl* control = nullptr);

// The room the undo record of carrying `plan` out takes at most.
std::size_t RecordRoom(const ResequencePlan& plan);

// The renumbering's two verbs over a plan made by PlanResequence against
// `snapshot` of the folder `dir`. The preview walks the plan against a
// simulated copy of the folder and changes nothing; the executed run tells
// `journal` (the record for undo) about every move, those through the
// temporary name included, opening it with RecordRoom unless it is open.
ResequenceOutcome PreviewResequence(ResequencePlan plan, const platform::Directory& dir,
                                    FolderSnapshot snapshot);
ResequenceOutcome ExecuteResequence(ResequencePlan plan, const platform::Directory& dir,
                                    FolderSnapshot snapshot, RunJournal& journal,
                                    RunControl* control = nullptr);

// The same, planned here: `rows` in the folder `dir`,
// whose contents `snapshot` holds (taken with or just before the listing).
// The preview walks the plan against a simulated copy of the folder and
// changes nothing; the executed run tells `journal` (the front end's record
// for undo) about every move, those through the temporary name included.
ResequenceOutcome PreviewResequence(const RowSelection& rows, const platform::Directory& dir,
                                    FolderSnapshot snapshot, const Naming& naming);
ResequenceOutcome ExecuteResequence(const RowSelection& rows, const platform::Directory& dir,
                                    FolderSnapshot snapshot, const Naming& naming,
                                    RunJournal& journal, RunControl* control = nullptr);

}  // namespace korimba
