// The renumbering run: every selected row, in list order, gets the added
// name, a zero-padded number and its own extension.
//
// One walker decides each row's action against a view of the folder. The run
// walks the real folder; a preview walks the same code against a simulated
// copy of it, so the two can never disagree on what a row does.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/action_count.h"
#include "core/folder/file_list.h"
#include "core/folder/folder_snapshot.h"
#include "core/folder/groups.h"
#include "core/folder/listing.h"
#include "core/folder/name_parts.h"
#include "core/run_control.h"
#include "platform/memory.h"
#include "platform/move.h"

namespace korimba {

namespace platform {
class Directory;
}

class RunJournal;

// What the run does with one selected row.
enum class RowAction {
    Move,  // the file was (or will be) given its new name; a member of a group
           // whose move was taken back and could not be (`error` says why)
           // keeps it
    Fail,  // the move failed: `error` says why (EEXIST: a file holds the
           // target; kFolderHoldsName: a folder does; kGroupHeldBack: another
           // member of its group could not move)
    Stop,  // the new name equals the old one: the run stops here
    Skip,  // no file of that name any more (ENOENT), a folder (EISDIR), a
           // system file (kSystemFileSkipped), or one file under two names
           // (kUnderTwoNames); the number is not used up
};

// Reasons of a row that are not errnos.
// A system file (.DS_Store, Thumbs.db, ...) that a run with groups passes over.
inline constexpr int kSystemFileSkipped = 0xFFF0;
// A member of a group that did not move (or was moved back) because another
// member could not.
inline constexpr int kGroupHeldBack = 0xFFF1;
// One of the two names that a move cut off half way left on one file, where
// the folder cannot show that they are one: both are passed over until an
// undo, or the user, removes one.
inline constexpr int kUnderTwoNames = 0xFFF2;
// The new name is a folder's: the move failed as for EEXIST (and its record
// says EEXIST), told apart so that the front ends can say so.
inline constexpr int kFolderHoldsName = 0xFFF3;

struct RowOutcome {
    std::size_t row;  // index in the list
    std::string oldName;
    std::string newName;  // empty for Skip
    RowAction action;
    int error;            // errno (or one of the reasons above) for Fail and Skip, else 0
    std::int64_t number;  // the counter for this row; 0 for Skip
    bool member = false;  // a further member of a group: of the nearest row before it
                          // that is not one
};

// How the run names the files: the added name, the number's digits (1 to
// 10; a longer number is never cut) and the first number (1 for the window).
struct Naming {
    std::string addedName;
    int digits = 4;
    std::int64_t start = 1;
};

// What every new name of the number `counter` starts with: the added name
// and the counter with leading zeros to `digits` (1 to 10; never cut when
// longer).
std::string NumberedBase(std::string_view addedName, int digits, std::int64_t counter);
// The new name of a file alone: NumberedBase, then the extension of
// `oldName`.
std::string NewName(std::string_view oldName, std::string_view addedName, int digits,
                    std::int64_t counter);

// A selected row handed to the walker: its index, its name (a view of the
// bytes its list holds) and what the row holds of its file (size, times,
// inode: 0 where not known).
struct SelectedRow {
    std::size_t row;
    std::string_view name;
    KnownFile file{};
    bool member = false;      // a further member of the group the walk is in
    bool systemFile = false;  // litter, passed over
};

// The selected rows of a list, top to bottom, as a run walks them: a few
// bytes a row, each row read from the list when it is asked for. The list
// must stay as it is (the same rows in the same order) as long as the
// selection is used.
class RowSelection {
  public:
    RowSelection() = default;
    explicit RowSelection(const FileList& list);
    // The selected rows with their groups (which must live as long): a
    // group whose first main file, or any other main file, is selected is
    // walked at its first main file's place, every member after it,
    // selected or not; a companion selected without any of its group's main
    // files is walked on its own; selected litter is walked to be passed
    // over.
    RowSelection(const FileList& list, const FileGroups& groups);

    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    SelectedRow operator[](std::size_t i) const;
    // Row `i`'s name alone, without the rest of its row.
    std::string_view Name(std::size_t i) const { return list_->Name(rows_[i] & kRowBits); }
    // Whether row `i` is a further member of the group of the rows before it.
    bool ContinuesGroup(std::size_t i) const { return (rows_[i] & kMember) != 0; }
    // Row `i`'s new name for the number `counter`; `name` is its name.
    std::string NewNameOf(std::size_t i, std::string_view name, const Naming& naming,
                          std::int64_t counter) const {
        if (groups_ == nullptr || (rows_[i] & kOnItsOwn) != 0)
            return NewName(name, naming.addedName, naming.digits, counter);
        return MemberNewName(i, name, naming, counter);
    }
    std::string NewNameOf(std::size_t i, const Naming& naming, std::int64_t counter) const {
        return NewNameOf(i, Name(i), naming, counter);
    }
    // How many bytes of row `i`'s new name (its name `name`) are not the
    // added name and number.
    std::size_t KeptBytes(std::size_t i, std::string_view name) const;
    // Whether the rows are walked with their groups.
    bool grouped() const { return groups_ != nullptr; }
    // Asks the processor to fetch row `i`'s name (nothing past the end): a
    // walk over the rows says so a few rows ahead.
    void Prefetch(std::size_t i) const;

    // Walks the rows as values: `for (const SelectedRow& row : selection)`.
    class Iterator {
      public:
        Iterator(const RowSelection* selection, std::size_t i) : selection_(selection), i_(i) {}
        SelectedRow operator*() const { return (*selection_)[i_]; }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return i_ == other.i_; }

      private:
        const RowSelection* selection_;
        std::size_t i_;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, rows_.size()}; }

  private:
    std::string MemberNewName(std::size_t i, std::string_view name, const Naming& naming,
                              std::int64_t counter) const;

    // A walked row: its index in the list, and what it is in the walk.
    static constexpr std::uint32_t kMember = 1u << 31;      // a further member of a group
    static constexpr std::uint32_t kSystemFile = 1u << 30;  // litter
    static constexpr std::uint32_t kOnItsOwn = 1u << 29;    // named as a file on its own
    static constexpr std::uint32_t kRowBits = kOnItsOwn - 1;

    const FileList* list_ = nullptr;
    const FileGroups* groups_ = nullptr;
    std::vector<std::uint32_t, platform::LargeArrayAllocator<std::uint32_t>> rows_;
};

// How a walk keeps the rows it has dealt with.
enum class KeptRows {
    Whole,    // a RowOutcome each, in RunOutcome::rows
    Compact,  // 16 bytes each, in RunOutcome::compact: for a front end that
              // keeps the walked selection (and its list) as long as the outcome
};

// Rows of a walk kept compact: each row's place in the walked selection, its
// action, errno and number. Its names are made again when it is asked for,
// from the selection and the naming, exactly as the walk made them.
class CompactRows {
  public:
    CompactRows() = default;
    CompactRows(const RowSelection& walked, Naming naming)
        : walked_(&walked), naming_(std::move(naming)) {}

    void Reserve(std::size_t count) { rows_.reserve(count); }
    void Add(std::size_t item, RowAction action, int error, std::int64_t number);
    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    RowAction ActionAt(std::size_t i) const { return static_cast<RowAction>(rows_[i].action); }
    int ErrorAt(std::size_t i) const { return rows_[i].error; }
    bool MemberAt(std::size_t i) const { return walked_->ContinuesGroup(rows_[i].item); }
    RowOutcome At(std::size_t i) const;

  private:
    struct Row {
        std::int64_t number;
        std::uint32_t item;
        std::uint16_t error;
        std::uint8_t action;
        std::uint8_t unused;
    };
    static_assert(sizeof(Row) == 16);

    const RowSelection* walked_ = nullptr;
    Naming naming_;
    std::vector<Row, platform::LargeArrayAllocator<Row>> rows_;
};

enum class RunEnding {
    Completed,          // every selected row dealt with (the window then
                        // rebuilds the list)
    StoppedAtSameName,  // stopped at a row whose name would not change
    AddedNameRefused,   // the added name holds '/' or a NUL byte: nothing moved
    Cancelled,          // stopped on request between two rows (中止 in the window, a
                        // signal to the command line): `rows` holds the rows dealt with,
                        // the rest were not looked at (the window rebuilds the
                        // list as after a completed run)
    FolderLost,         // the folder stopped answering (ENOTCONN, EIO, ENODEV): the run
                        // stopped at the first move that met it, the last row; the
                        // rest were not tried
};

struct RunOutcome {
    RunEnding ending = RunEnding::Completed;
    std::string folderPath;           // absolute, "/" for the root
    std::vector<RowOutcome> rows;     // the selected rows looked at, in list order
    CompactRows compact;              // the same, where the walk kept them compact
    std::optional<std::size_t> stop;  // index into the rows of the Stop row
    // errno where an executed run that moved files could not keep a record
    // of them for undo (the run goes on all the same); 0 when recorded.
    int recordError = 0;

    std::size_t Count(RowAction action) const;
    // The system files passed over (Skip rows of kSystemFileSkipped).
    std::size_t SystemFilesSkipped() const;
    // The rows looked at, kept whole or compact.
    std::size_t RowCount() const { return rows.size() + compact.size(); }
    RowOutcome RowAt(std::size_t i) const { return compact.empty() ? rows[i] : compact.At(i); }
    // Whether row `i` is a further member of a group, without making the row.
    bool MemberAt(std::size_t i) const {
        return compact.empty() ? rows[i].member : compact.MemberAt(i);
    }
    RowAction ActionAt(std::size_t i) const {
        return compact.empty() ? rows[i].action : compact.ActionAt(i);
    }
    int ErrorAt(std::size_t i) const {
        return compact.empty() ? rows[i].error : compact.ErrorAt(i);
    }
    // The files the run renamed (rows of Move), and the groups among them.
    RunTally Tally() const;
    template <typename Visit>
    void ForEachRow(Visit&& visit) const {
        for (const RowOutcome& row : rows)
            visit(row);
        for (std::size_t i = 0; i < compact.size(); ++i)
            visit(compact.At(i));
    }
};

// FolderView::PassOverReason, told by a snapshot of the folder.
inline int PassOverReasonIn(const FolderSnapshot& snapshot, std::string_view name) {
    const EntryKind kind = snapshot.KindOf(name);
    if (kind == EntryKind::Directory)
        return EISDIR;
    if (kind != EntryKind::File)
        return ENOENT;
    return snapshot.PassedOver(name) ? kUnderTwoNames : 0;
}

// The folder as the walker sees it.
class FolderView {
  public:
    virtual ~FolderView() = default;
    // Why the walker passes over the row of `name` instead of moving it: no
    // file of that name (ENOENT), a folder (EISDIR), one of two names of one
    // file (kUnderTwoNames, FolderSnapshot::PassOver); 0 for a file to move.
    virtual int PassOverReason(std::string_view name) = 0;
    // The walker will soon ask about `name`: a view may fetch what it needs
    // ahead, in two steps (where to look, then what is there).
    virtual void Prefetch(std::string_view /*name*/) const {}
    virtual void PrefetchEntry(std::string_view /*name*/) const {}
    // Renames without ever replacing a file. Returns 0 or an errno.
    // `listed` is the file of `from` as its row listed it (nullptr where
    // the row knows no inode); the view judges whether `from` still holds it.
    virtual int Move(const std::string& from, const std::string& to, const KnownFile* listed) = 0;
    // What would keep `from` from moving to `to` that can be told before
    // any move (the target held by another file, a name too long), or 0: a
    // group's members are all looked at before any of them moves.
    virtual int Refusal(const std::string& from, const std::string& to) = 0;
    // The moves that follow are of the group `group` (a number the run gives
    // each group, the same for all its members), or of no group (0).
    virtual void MovesOfGroup(std::uint64_t /*group*/) {}
};

// Told about each move of a real run, before and after it happens.
class MoveObserver {
  public:
    virtual ~MoveObserver() = default;
    // Once, before the first move: 0 where the run is recorded for undo,
    // else the errno that keeps it from being recorded.
    virtual void BeforeRun(int /*unrecorded*/) {}
    // `listed`: the file `from` holds, as its row listed it, where the
    // folder shows that name still holding that inode; nullptr where the
    // file must be looked at to be known.
    virtual void BeforeMove(const std::string& from, const std::string& to,
                            const KnownFile* listed) = 0;
    virtual void AfterMove(const std::string& from, const std::string& to, int error) = 0;
    // The moves that follow are of the group `group`, or of none (0): see
    // FolderView::MovesOfGroup.
    virtual void MovesOfGroup(std::uint64_t /*group*/) {}
};

// The real folder: what is there comes from a snapshot taken when the run
// starts, and the moves go to the file system, the way of moving learnt by
// the first of them. The snapshot also tells, at no extra cost, which inode
// each name holds: a row's listed file is vouched for to the observer only
// where that inode is the one the row listed and inodes are stable.
class RealFolderView final : public FolderView {
  public:
    explicit RealFolderView(const platform::Directory& dir, MoveObserver* observer = nullptr)
        : RealFolderView(dir, FolderSnapshot::Take(dir), observer) {}
    RealFolderView(const platform::Directory& dir, FolderSnapshot snapshot,
                   MoveObserver* observer = nullptr);
    RealFolderView(const RealFolderView&) = delete;
    RealFolderView& operator=(const RealFolderView&) = delete;

    int PassOverReason(std::string_view name) override { return PassOverReasonIn(snapshot_, name); }
    void Prefetch(std::string_view name) const override { snapshot_.Prefetch(name); }
    void PrefetchEntry(std::string_view name) const override { snapshot_.PrefetchEntry(name); }
    int Move(const std::string& from, const std::string& to, const KnownFile* listed) override;
    int Refusal(const std::string& from, const std::string& to) override;
    void MovesOfGroup(std::uint64_t group) override {
        if (observer_)
            observer_->MovesOfGroup(group);
    }
    platform::MoveWay way() const { return mover_.way(); }

  private:
    const platform::Directory& dir_;
    MoveObserver* observer_;
    FolderSnapshot snapshot_;
    platform::NoReplaceMover mover_;
    bool inodesStable_;
};

// The same snapshot with the moves applied in memory only, by the rules the
// real folder follows: an existing target refuses the move, a folder the
// process cannot write refuses every move, a name longer than the file system
// allows is refused, and so is a file the snapshot knows will refuse (see
// FolderSnapshot::SetRefusal).
class SimulatedFolderView final : public FolderView {
  public:
    SimulatedFolderView(FolderSnapshot snapshot, bool writable, std::size_t maxNameLength = 255)
        : snapshot_(std::move(snapshot)), writable_(writable), maxNameLength_(maxNameLength) {}

    int PassOverReason(std::string_view name) override { return PassOverReasonIn(snapshot_, name); }
    void Prefetch(std::string_view name) const override { snapshot_.Prefetch(name); }
    void PrefetchEntry(std::string_view name) const override { snapshot_.PrefetchEntry(name); }
    int Move(const std::string& from, const std::string& to, const KnownFile* listed) override;
    int Refusal(const std::string& from, const std::string& to) override;

  private:
    FolderSnapshot snapshot_;
    bool writable_;
    std::size_t maxNameLength_;
};

// The selected rows of `list`, top to bottom.
RowSelection SelectedRows(const FileList& list);

// Why an added name is refused, or None.
enum class AddedNameRefusal {
    None,
    Slash,         // "/" would take a file out of its folder
    NulOrNewline,  // a NUL (no name can hold one) or a newline (which breaks every
                   // list of names a user or a script reads)
};
AddedNameRefusal RefusalOfAddedName(std::string_view addedName);
inline bool IsAddedNameRefused(std::string_view addedName) {
    return RefusalOfAddedName(addedName) != AddedNameRefusal::None;
}

// The walker: numbers the rows from `naming.start` in the order given and
// decides each one's action against `view`. Moves happen through the view.
// A group takes one number and moves all or nothing: every member's new
// name is looked at before any member moves (a member that would keep its
// name stops the run there; a target held by another file, or too long,
// fails the whole group); where a move fails part way, the members already
// moved are moved back.
// With a `control`, each row is reported before it is dealt with, and a stop
// asked for ends the walk before the next row (Cancelled).
RunOutcome WalkRun(FolderView& view, const RowSelection& rows, const Naming& naming,
                   RunControl* control = nullptr, KeptRows kept = KeptRows::Whole);
RunOutcome WalkRun(FolderView& view, const std::vector<SelectedRow>& rows, const Naming& naming,
                   RunControl* control = nullptr);

// The room the undo record of a run of `rows` takes at most: each new name
// is at most the added name, the longest number and what the old name keeps
// (its extension, or what follows its group's stem).
std::size_t RecordRoom(const RowSelection& rows, const Naming& naming);

// The run's two verbs. Both walk `rows` (SelectedRows of the list, taken
// before the run; the list stays as it is until the run has ended) against
// the folder `dir` as it was when `snapshot` was taken.

// Against a simulated copy of the folder: nothing on disk changes.
RunOutcome PreviewRun(const RowSelection& rows, const platform::Directory& dir,
                      FolderSnapshot snapshot, const Naming& naming,
                      KeptRows kept = KeptRows::Whole);

// Against the real folder, each move told to `journal`, the record of the
// run for undo (which tells its own observer in turn), opened here with
// RecordRoom unless it is open already. Runs in one folder take turns
// through FolderLock, held around listing and run: front ends run a
// FolderJob (core/job.h), which does all of that.
RunOutcome ExecuteRun(const RowSelection& rows, const platform::Directory& dir,
                      FolderSnapshot snapshot, const Naming& naming, RunJournal& journal,
                      RunControl* control = nullptr, KeptRows kept = KeptRows::Whole);

}  // namespace korimba
