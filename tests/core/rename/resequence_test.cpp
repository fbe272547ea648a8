#include "core/rename/resequence.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/folder/listing.h"
#include "core/folder/name_parts.h"
#include "core/folder/ordering.h"
#include "core/undo/run_journal.h"
#include "core/undo/undo.h"
#include "platform/directory.h"
#include "platform/fault_hook.h"
#include "tests/core/folder/list_order.h"
#include "tests/core/run_in_folder.h"
#include "tests/support/child_process.h"
#include "tests/support/mounted_image.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace korimba {
namespace {

using korimba::testing::ImageKind;
using korimba::testing::MountedImage;
using korimba::testing::ReadFileAt;
using korimba::testing::ScopedEnv;
using korimba::testing::TempDir;
using korimba::testing::WriteFileAt;
using Names = std::vector<std::string>;

std::string Photo(int number, const char* extension = ".jpg") {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "photo%04d%s", number, extension);
    return buffer;
}

Names Photos(int first, int last) {
    Names names;
    for (int i = first; i <= last; ++i)
        names.push_back(Photo(i));
    return names;
}

Names Join(Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Names Sorted(Names names) {
    std::sort(names.begin(), names.end());
    return names;
}

// One letter a selected row: Stay, Move, Temporary (opens a cycle),
// Conflict, sKip.
char Letter(ResequenceAction action) {
    switch (action) {
        case ResequenceAction::Stay:
            return 'S';
        case ResequenceAction::Move:
            return 'M';
        case ResequenceAction::ViaTemporary:
            return 'T';
        case ResequenceAction::Conflict:
            return 'C';
        case ResequenceAction::Skip:
            return 'K';
    }
    return '?';
}

std::string Letters(const ResequenceRows& rows) {
    std::string letters;
    for (const ResequenceRow& row : rows)
        letters.push_back(Letter(row.action));
    return letters;
}

// A fault hook that answers the moves one by one: `plan(n)` for the n-th
// move (from 0) says what that move does.
void FailMoves(std::function<int(int)> plan) {
    auto count = std::make_shared<int>(0);
    platform::SetFaultHookForTesting([count, plan](platform::FaultPoint point) {
        return point == platform::FaultPoint::Move ? plan((*count)++) : 0;
    });
}

struct ClearFaultHook {
    ~ClearFaultHook() { platform::SetFaultHookForTesting({}); }
};

// A folder of files (content = own name), listed and ordered as a test says,
// with a state folder of its own for the undo records.
class ResequenceTest : public ::testing::Test {
  protected:
    // Makes `files` and `folders` in a fresh folder, lists it with the rows
    // in the order of `order` and selects those not in `unselected`.
    void Make(const Names& files, const Names& folders, const Names& order,
              const Names& unselected = {}) {
        tmp_ = std::make_unique<TempDir>();
        for (const std::string& name : files)
            tmp_->MakeFile(name, name);
        for (const std::string& name : folders)
            tmp_->MakeDir(name);
        list_ = FileList();
        ASSERT_EQ(korimba::testing::ListPath(list_, tmp_->path(), SortDirection::Ascending), 0);
        korimba::testing::PutInOrder(list_, order);
        for (std::size_t i = 0; i < list_.Count(); ++i) {
            const std::string name(list_.Text(i, 0));
            list_.SetSelected(
                i, std::find(order.begin(), order.end(), name) != order.end() &&
                       std::find(unselected.begin(), unselected.end(), name) == unselected.end());
        }
        originalFiles_ = Sorted(files);
        originalNames_ = Sorted(Join(files, folders));
    }

    ResequenceOutcome Preview(const std::string& added, std::int64_t start, int digits = 4) {
        const platform::Directory dir = platform::Directory::Open(tmp_->path()).value();
        return PreviewResequence(SelectedRows(list_), dir, FolderSnapshot::Take(dir),
                                 Naming{added, digits, start});
    }
    ResequenceOutcome Execute(const std::string& added, std::int64_t start, int digits = 4,
                              RunControl* control = nullptr) {
        const platform::Directory dir = platform::Directory::Open(tmp_->path()).value();
        RunJournal journal(dir, nullptr);
        return ExecuteResequence(SelectedRows(list_), dir, FolderSnapshot::Take(dir),
                                 Naming{added, digits, start}, journal, control);
    }

    // Each row's file is where its state says, with its own content; no
    // file is under a temporary name unless a row says so.
    void ExpectFilesWhereTheRowsSay(const ResequenceOutcome& outcome) {
        for (const ResequenceRow& row : outcome.rows) {
            SCOPED_TRACE(row.oldName);
            switch (row.state) {
                case ResequenceState::Done:
                    EXPECT_EQ(tmp_->Read(row.newName), row.oldName);
                    break;
                case ResequenceState::Temporary:
                    EXPECT_EQ(tmp_->Read(outcome.temporaryName), row.oldName);
                    break;
                case ResequenceState::Planned:
                    if (row.action == ResequenceAction::Skip)
                        break;
                    [[fallthrough]];
                case ResequenceState::Unchanged:
                case ResequenceState::Failed:
                case ResequenceState::MovedBack:
                    EXPECT_EQ(tmp_->Read(row.oldName), row.oldName);
                    break;
            }
        }
        if (outcome.Count(ResequenceState::Temporary) == 0) {
            for (const std::string& name : tmp_->Names())
                EXPECT_NE(name.rfind(".korimba-", 0), 0u) << name;
        }
    }

    // Undo brings every file back to its own name. Where nothing moved there
    // is nothing to undo, or (a run killed as its first move began) a record
    // whose one move the folder shows never happened: undo moves nothing.
    void ExpectUndoRestoresEveryName(bool anyMoved) {
        const UndoOutcome undo = korimba::testing::UndoInFolder(tmp_->path(), true);
        if (anyMoved) {
            EXPECT_EQ(undo.ending, UndoEnding::Done);
        } else {
            EXPECT_TRUE(undo.ending == UndoEnding::NothingToUndo ||
                        undo.ending == UndoEnding::Done);
            EXPECT_EQ(undo.Count(UndoAction::MoveBack), 0u);
        }
        EXPECT_EQ(undo.Count(UndoAction::Fail) + undo.Count(UndoAction::Gone), 0u);
        EXPECT_EQ(tmp_->Names(), originalNames_);
        for (const std::string& name : originalFiles_)
            EXPECT_EQ(tmp_->Read(name), name);
    }

    TempDir state_;
    ScopedEnv stateHome_{"XDG_STATE_HOME", state_.path()};
    std::unique_ptr<TempDir> tmp_;
    FileList list_;
    Names originalFiles_;
    Names originalNames_;
};

TEST_F(ResequenceTest, PlansTheFewestMovesAndEveryFileEndsOnItsTarget) {
    const Names threeNew = {"new1.jpg", "new2.jpg", "new3.jpg"};
    const struct {
        const char* what;
        Names files;
        Names folders;
        Names order;  // the list's rows from the top; selected unless in `unselected`
        Names unselected;
        Names goneBeforeTheRun;  // listed, then removed
        std::int64_t start;
        const char* actions;  // one letter a selected row, see Letter()
        std::size_t moves;
        ResequenceEnding ending;
        Names after;  // the folder afterwards, sorted
    } cases[] = {
        {"shift up: a new first file",
         Join({"new.jpg"}, Photos(1, 10)),
         {},
         Join({"new.jpg"}, Photos(1, 10)),
         {},
         {},
         1,
         "MMMMMMMMMMM",
         11,
         ResequenceEnding::Completed,
         Photos(1, 11)},
        {"shift down: one deleted in the middle",
         Join(Photos(1, 4), Photos(6, 10)),
         {},
         Join(Photos(1, 4), Photos(6, 10)),
         {},
         {},
         1,
         "SSSSMMMMM",
         5,
         ResequenceEnding::Completed,
         Photos(1, 9)},
        {"a swap",
         Photos(1, 2),
         {},
         {Photo(2), Photo(1)},
         {},
         {},
         1,
         "TM",
         3,
         ResequenceEnding::Completed,
         Photos(1, 2)},
        {"a rotation of three",
         Photos(1, 3),
         {},
         {Photo(3), Photo(1), Photo(2)},
         {},
         {},
         1,
         "TMM",
         4,
         ResequenceEnding::Completed,
         Photos(1, 3)},
        {"two cycles and a free move",
         Join(Photos(1, 4), {"new.jpg"}),
         {},
         {Photo(2), Photo(1), Photo(4), Photo(3), "new.jpg"},
         {},
         {},
         1,
         "TMTMM",
         7,
         ResequenceEnding::Completed,
         Photos(1, 5)},
        {"long chains: 200 photos and three new ones first",
         Join(threeNew, Photos(1, 200)),
         {},
         Join(threeNew, Photos(1, 200)),
         {},
         {},
         1,
         nullptr,  // every one moves
         203,
         ResequenceEnding::Completed,
         Photos(1, 203)},
        {"a chain entered in the middle",
         {Photo(1), Photo(2), "new.jpg"},
         {},
         {Photo(2), "new.jpg", Photo(1)},
         {},
         {},
         1,
         "MMM",
         3,
         ResequenceEnding::Completed,
         Photos(1, 3)},
        {"every file already in place",
         Photos(1, 5),
         {},
         Photos(1, 5),
         {},
         {},
         1,
         "SSSSS",
         0,
         ResequenceEnding::Completed,
         Photos(1, 5)},
        {"numbers from a start",
         Join(Photos(5, 7), {"new.jpg"}),
         {},
         Join(Photos(5, 7), {"new.jpg"}),
         {},
         {},
         5,
         "SSSM",
         1,
         ResequenceEnding::Completed,
         Photos(5, 8)},
        {"numbers from 0",
         {"a.jpg", "b.jpg"},
         {},
         {"a.jpg", "b.jpg"},
         {},
         {},
         0,
         "MM",
         2,
         ResequenceEnding::Completed,
         Photos(0, 1)},
        {"other extensions never hold a target",
         {Photo(1, ".png"), Photo(2)},
         {},
         {Photo(2), Photo(1, ".png")},
         {},
         {},
         1,
         "MM",
         2,
         ResequenceEnding::Completed,
         {Photo(1), Photo(2, ".png")}},
        {"a target held by a file that is not selected",
         Join({"new.jpg"}, Photos(1, 3)),
         {},
         Join({"new.jpg"}, Photos(1, 3)),
         {Photo(3)},
         {},
         1,
         "MMC",
         0,
         ResequenceEnding::Conflicts,
         Sorted(Join({"new.jpg"}, Photos(1, 3)))},
        {"a target held by a folder",
         {"a.jpg", "b.jpg"},
         {Photo(2)},
         {"a.jpg", "b.jpg"},
         {},
         {},
         1,
         "MC",
         0,
         ResequenceEnding::Conflicts,
         {"a.jpg", "b.jpg", Photo(2)}},
        {"case-only targets are names of their own here",
         {"PHOTO0001.jpg", "PHOTO0002.jpg"},
         {},
         {"PHOTO0002.jpg", "PHOTO0001.jpg"},
         {},
         {},
         1,
         "MM",
         2,
         ResequenceEnding::Completed,
         Photos(1, 2)},
        {"a file gone since the list was made leaves its number free",
         {"a.jpg", "b.jpg", "c.jpg"},
         {},
         {"a.jpg", "b.jpg", "c.jpg"},
         {},
         {"b.jpg"},
         1,
         "MKM",
         2,
         ResequenceEnding::Completed,
         Photos(1, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Make(c.files, c.folders, c.order, c.unselected);
        for (const std::string& name : c.goneBeforeTheRun) {
            ASSERT_EQ(unlink((*tmp_ / name).c_str()), 0);
            for (Names* names : {&originalFiles_, &originalNames_})
                names->erase(std::find(names->begin(), names->end(), name));
        }
        const Names before = tmp_->Names();

        const ResequenceOutcome preview = Preview("photo", c.start);
        EXPECT_EQ(tmp_->Names(), before) << "the preview changed the folder";
        const ResequenceOutcome outcome = Execute("photo", c.start);

        // The plan.
        const std::string expected =
            c.actions ? c.actions : std::string(c.order.size() - c.unselected.size(), 'M');
        EXPECT_EQ(Letters(outcome.rows), expected);
        EXPECT_EQ(outcome.ending, c.ending);
        EXPECT_EQ(outcome.moves, c.moves);
        EXPECT_EQ(outcome.cycles, outcome.Count(ResequenceAction::ViaTemporary));
        EXPECT_EQ(outcome.temporaryName.empty(), outcome.cycles == 0);
        if (c.ending == ResequenceEnding::Conflicts) {
            EXPECT_EQ(outcome.Count(ResequenceState::Planned), outcome.rows.size());
        } else {
            EXPECT_EQ(outcome.Count(ResequenceState::Done),
                      outcome.rows.size() - outcome.Count(ResequenceAction::Skip));
        }
        for (const ResequenceRow& row : outcome.rows) {
            if (row.action == ResequenceAction::Conflict) {
                EXPECT_TRUE(row.error == EEXIST || row.error == EISDIR) << row.oldName;
                EXPECT_FALSE(row.heldBy.empty()) << row.oldName;
                EXPECT_EQ(row.heldBy, row.newName);
            }
        }

        // The preview foresaw it all.
        EXPECT_EQ(preview.ending, outcome.ending);
        EXPECT_EQ(preview.moves, outcome.moves);
        ASSERT_EQ(preview.rows.size(), outcome.rows.size());
        for (std::size_t i = 0; i < outcome.rows.size(); ++i) {
            EXPECT_EQ(preview.rows[i].action, outcome.rows[i].action) << outcome.rows[i].oldName;
            EXPECT_EQ(preview.rows[i].state, outcome.rows[i].state) << outcome.rows[i].oldName;
            EXPECT_EQ(preview.rows[i].newName, outcome.rows[i].newName);
            EXPECT_EQ(preview.rows[i].number, outcome.rows[i].number);
        }

        // The folder.
        EXPECT_EQ(tmp_->Names(), c.after);
        ExpectFilesWhereTheRowsSay(outcome);
        ExpectUndoRestoresEveryName(c.moves > 0);
    }
}

TEST_F(ResequenceTest, NumbersFollowTheListOrderAndTheDigits) {
    Make({"b.png", "a.jpg", Photo(1)}, {}, {"b.png", Photo(1), "a.jpg"});
    const ResequenceOutcome outcome = Execute("img_", 7, 2);
    ASSERT_EQ(outcome.rows.size(), 3u);
    EXPECT_EQ(outcome.rows[0].newName, "img_07.png");
    EXPECT_EQ(outcome.rows[1].newName, "img_08.jpg");
    EXPECT_EQ(outcome.rows[2].newName, "img_09.jpg");
    EXPECT_EQ(outcome.rows[2].number, 9);
    EXPECT_EQ(tmp_->Names(), (Names{"img_07.png", "img_08.jpg", "img_09.jpg"}));
}

TEST_F(ResequenceTest, EveryConflictIsListedAndNothingMoves) {
    // Three conflicts in one plan, beside a swap that would have been fine.
    Make(Join(Photos(1, 4), {"x.jpg", "q.jpg", "z.jpg"}), {Photo(5)},
         {Photo(2), Photo(1), "x.jpg", "q.jpg", "z.jpg"});
    const ResequenceOutcome outcome = Execute("photo", 1);
    EXPECT_EQ(Letters(outcome.rows), "MMCCC");
    EXPECT_EQ(outcome.ending, ResequenceEnding::Conflicts);
    EXPECT_EQ(outcome.rows[2].heldBy, Photo(3));
    EXPECT_EQ(outcome.rows[2].error, EEXIST);
    EXPECT_EQ(outcome.rows[3].heldBy, Photo(4));
    EXPECT_EQ(outcome.rows[4].heldBy, Photo(5));
    EXPECT_EQ(outcome.rows[4].error, EISDIR);
    EXPECT_EQ(outcome.moves, 0u);
    EXPECT_EQ(outcome.plannedMoves, 0u);
    EXPECT_EQ(tmp_->Names(), originalNames_);
    EXPECT_EQ(korimba::testing::UndoInFolder(tmp_->path(), false).ending,
              UndoEnding::NothingToUndo);
}

TEST_F(ResequenceTest, ANameTooLongIsAConflictFoundBeforeAnythingMoves) {
    // 248 + 4 digits fit in a name; with ".jpg" they do not.
    Make({"README", "a.jpg"}, {}, {"README", "a.jpg"});
    const ResequenceOutcome outcome = Execute(std::string(248, 'x'), 1);
    EXPECT_EQ(Letters(outcome.rows), "MC");
    EXPECT_EQ(outcome.rows[1].error, ENAMETOOLONG);
    EXPECT_EQ(outcome.ending, ResequenceEnding::Conflicts);
    EXPECT_EQ(tmp_->Names(), originalNames_);
}

TEST(TemporaryNameTest, IsHiddenAndDrawsAgainUntilNoEntryHasIt) {
    std::vector<std::uint64_t> draws = {0x1, 0x1, 0x2};
    std::size_t next = 0;
    const FolderSnapshot snapshot{{".korimba-1000000000000000.tmp", EntryKind::File}};
    const std::string name =
        TemporaryNameFor([&](std::string_view n) { return snapshot.Contains(n); },
                         [&] { return draws[std::min(next++, draws.size() - 1)]; });
    EXPECT_EQ(name, ".korimba-2000000000000000.tmp");
    EXPECT_EQ(next, 3u);
}

// The folder for the failure cases: a rotation of three, then a chain of
// two. The moves: park photo0003, photo0002 -> 3, photo0001 -> 2, the
// parked file -> 1; photo0004 -> 5, new -> 4.
class ResequenceFailureTest : public ResequenceTest {
  protected:
    static constexpr int kMoves = 6;
    void MakeFolder() {
        Make(Join(Photos(1, 4), {"new.jpg"}), {},
             {Photo(3), Photo(1), Photo(2), "new.jpg", Photo(4)});
    }
    ClearFaultHook clear_;
};

TEST_F(ResequenceFailureTest, AFailedMoveStopsAtOnceAndLeavesNoTemporaryName) {
    const struct {
        int failAt;  // the move that fails, from 0
        std::size_t failedRow;
        std::size_t done, movedBack;
    } cases[] = {
        {0, 0, 0, 0},  // the park: nothing has moved
        {1, 2, 0, 1},  // in the cycle: the parked file goes back
        {2, 1, 0, 2},  // in the cycle: photo0002 moves back, then the parked file
        {3, 0, 0, 2},  // the parked file cannot take its target: the others move back
        {4, 4, 3, 0},  // the chain's first move: the cycle stays done
        {5, 3, 4, 0},  // the chain's last move
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("move " + std::to_string(c.failAt) + " fails");
        MakeFolder();
        FailMoves([&c](int n) { return n == c.failAt ? EIO : 0; });
        const ResequenceOutcome outcome = Execute("photo", 1);
        platform::SetFaultHookForTesting({});

        EXPECT_EQ(outcome.ending, ResequenceEnding::MoveFailed);
        EXPECT_EQ(outcome.failedError, EIO);
        EXPECT_EQ(outcome.failedRow, c.failedRow);
        EXPECT_EQ(outcome.rows[c.failedRow].state, ResequenceState::Failed);
        EXPECT_EQ(outcome.Count(ResequenceState::Done), c.done);
        EXPECT_EQ(outcome.Count(ResequenceState::MovedBack), c.movedBack);
        EXPECT_EQ(outcome.Count(ResequenceState::Temporary), 0u);
        ExpectFilesWhereTheRowsSay(outcome);
        ExpectUndoRestoresEveryName(c.failAt > 0);
    }
}

TEST_F(ResequenceFailureTest, AParkedFileThatCanGoNowhereIsSaidSoAndUndoBringsItBack) {
    for (int failFrom = 1; failFrom < 4; ++failFrom) {
        SCOPED_TRACE("moves fail from move " + std::to_string(failFrom));
        MakeFolder();
        FailMoves([failFrom](int n) { return n >= failFrom ? EIO : 0; });
        const ResequenceOutcome outcome = Execute("photo", 1);
        platform::SetFaultHookForTesting({});

        EXPECT_EQ(outcome.ending, ResequenceEnding::MoveFailed);
        EXPECT_EQ(outcome.Count(ResequenceState::Temporary), 1u);
        EXPECT_EQ(outcome.rows[0].state, ResequenceState::Temporary);
        EXPECT_TRUE(tmp_->Exists(outcome.temporaryName));
        ExpectFilesWhereTheRowsSay(outcome);
        ExpectUndoRestoresEveryName(true);
    }
}

// A renumbering killed inside its cycle (photo0003 parked, photo0002 ->
// photo0003, photo0001 -> photo0002, the parked file -> photo0001) leaves a
// file under Korimba's temporary name. The next run brings it to its new
// name where the record shows that move begun, else to its old name, each
// only where free; else it stays and is named. The list never shows it, and
// undo then restores every name.
TEST_F(ResequenceFailureTest, AFileParkedByAKilledRenumberingIsBroughtBackByTheNextRun) {
    const struct {
        int killAt;                           // the move killed as it begins, from 0
        std::optional<std::string> placedAt;  // none: nothing is parked
    } cases[] = {
        {0, std::nullopt},  // the park itself never happened
        {1, Photo(3)},      // back to its old name, still free
        {2, ""},            // its old name taken, its move not begun: it stays
        {3, Photo(1)},      // its own move begun: to its new name
        {4, std::nullopt},  // the cycle was done
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("killed at move " + std::to_string(c.killAt));
        MakeFolder();
        ASSERT_TRUE(korimba::testing::KilledAt(platform::FaultPoint::Move, c.killAt + 1,
                                               [&] { Execute("photo", 1); }));
        FileList listed;
        ASSERT_EQ(korimba::testing::ListPath(listed, tmp_->path(), SortDirection::Ascending), 0);
        for (std::size_t i = 0; i < listed.Count(); ++i)
            EXPECT_FALSE(IsParkedName(listed.Text(i, 0))) << listed.Text(i, 0);

        const platform::Directory dir = platform::Directory::Open(tmp_->path()).value();
        const std::optional<std::string> known = RecordedParkedName(dir);
        const std::optional<ParkedFile> parked = BringBackParkedFile(dir);
        ASSERT_EQ(parked.has_value(), c.placedAt.has_value());
        EXPECT_EQ(known, parked ? std::optional(parked->parked) : std::nullopt);
        if (parked) {
            EXPECT_EQ(parked->oldName, Photo(3));
            EXPECT_EQ(parked->placedAt, *c.placedAt);
            EXPECT_EQ(parked->error, 0);
            const std::string holder = c.placedAt->empty() ? parked->parked : *c.placedAt;
            EXPECT_EQ(tmp_->Read(holder), Photo(3));
            EXPECT_EQ(tmp_->Exists(parked->parked), c.placedAt->empty());
            if (!c.placedAt->empty()) {
                EXPECT_FALSE(BringBackParkedFile(dir).has_value()) << "brought back once";
            }
        }
        ExpectUndoRestoresEveryName(c.killAt > 0);
    }
}

// A stop (Ctrl-C on the command line) ends the run between two chains or
// cycles: a cycle once begun is finished, so no file is left parked.
TEST_F(ResequenceFailureTest, AStopEndsTheRunOutsideCyclesOnly) {
    const struct {
        int stopDuring;  // the move (from 1) during which the stop is asked for; 0: before
        std::size_t moves;
    } cases[] = {
        {0, 0},  // nothing moves
        {1, 4},  // asked during the park: the cycle is finished first
        {3, 4},  // asked inside the cycle
        {4, 4},  // asked as the cycle ends
        {5, 5},  // asked in the chain: its next move is not made
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("stop during move " + std::to_string(c.stopDuring));
        MakeFolder();
        RunControl control;
        if (c.stopDuring == 0)
            control.RequestStop();
        FailMoves([&](int n) {
            if (n + 1 == c.stopDuring)
                control.RequestStop();
            return 0;
        });
        const ResequenceOutcome outcome = Execute("photo", 1, 4, &control);
        platform::SetFaultHookForTesting({});

        EXPECT_EQ(outcome.ending, ResequenceEnding::Cancelled);
        EXPECT_EQ(outcome.moves, c.moves);
        EXPECT_EQ(outcome.Count(ResequenceState::Temporary), 0u);
        ExpectFilesWhereTheRowsSay(outcome);
        ExpectUndoRestoresEveryName(c.moves > 0);
    }
}

TEST_F(ResequenceFailureTest, UndoAfterAKillAtAnyMoveRestoresEveryName) {
    for (int killAt = 0; killAt <= kMoves; ++killAt) {
        SCOPED_TRACE("killed at move " + std::to_string(killAt));
        MakeFolder();
        std::fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            FailMoves([killAt](int n) {
                if (n == killAt)
                    raise(SIGKILL);
                return 0;
            });
            const ResequenceOutcome outcome = Execute("photo", 1);
            _exit(outcome.ending == ResequenceEnding::Completed ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        if (killAt < kMoves) {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        } else {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            EXPECT_EQ(tmp_->Names(), Photos(1, 5));
        }
        ExpectUndoRestoresEveryName(killAt > 0);
    }
}

// On a folder that ignores case, a target that differs from a name only in
// case is that name: held by the file itself (a direct move), by a selected
// file that moves away (a chain or a cycle), or by one that is not selected
// (a conflict).
TEST(ResequenceCaseInsensitiveTest, TargetsAreComparedAsTheFolderComparesNames) {
    TempDir state;
    ScopedEnv stateHome("XDG_STATE_HOME", state.path());
    MountedImage mount(ImageKind::ExfatFuse);
    if (!mount.mounted())
        GTEST_SKIP() << "an exFAT mount " << mount.why();
    const struct {
        const char* what;
        Names order;  // files made and listed in this order; content = own name
        Names unselected;
        const char* actions;
        std::size_t moves;
        Names after;  // what the names hold afterwards, as name=content
    } cases[] = {
        {"case-only targets held by the files themselves",
         {"PHOTO0001.jpg", "PHOTO0002.jpg"},
         {},
         "MM",
         2,
         {"photo0001.jpg=PHOTO0001.jpg", "photo0002.jpg=PHOTO0002.jpg"}},
        {"case-only targets held by each other: a cycle",
         {"PHOTO0002.jpg", "PHOTO0001.jpg"},
         {},
         "TM",
         3,
         {"photo0001.jpg=PHOTO0002.jpg", "photo0002.jpg=PHOTO0001.jpg"}},
        {"a case-only target held by a file that is not selected",
         {"new.jpg", "PHOTO0001.jpg"},
         {"PHOTO0001.jpg"},
         "C",
         0,
         {"PHOTO0001.jpg=PHOTO0001.jpg", "new.jpg=new.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = mount.path() + "/" + std::to_string(&c - cases);
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        for (const std::string& name : c.order)
            WriteFileAt(folder + "/" + name, name);
        const platform::Directory dir = platform::Directory::Open(folder).value();
        ASSERT_TRUE(dir.isOpen());
        ASSERT_TRUE(FolderSnapshot::Take(dir).IgnoresCase());
        FileList list;
        FolderSnapshot snapshot;
        ASSERT_TRUE(ListFolder(list, dir, {SortDirection::Ascending, &snapshot}));
        korimba::testing::PutInOrder(list, c.order);
        for (std::size_t i = 0; i < list.Count(); ++i) {
            const std::string name(list.Text(i, 0));
            list.SetSelected(
                i, std::find(c.unselected.begin(), c.unselected.end(), name) == c.unselected.end());
        }
        const RowSelection rows = SelectedRows(list);
        const ResequenceOutcome preview =
            PreviewResequence(rows, dir, FolderSnapshot::Take(dir), Naming{"photo", 4, 1});
        RunJournal journal(dir, nullptr);
        const ResequenceOutcome outcome =
            ExecuteResequence(rows, dir, std::move(snapshot), Naming{"photo", 4, 1}, journal);
        EXPECT_EQ(Letters(outcome.rows), c.actions);
        EXPECT_EQ(Letters(preview.rows), c.actions);
        EXPECT_EQ(outcome.moves, c.moves);
        EXPECT_EQ(preview.moves, c.moves);
        for (const std::string& entry : c.after) {
            const std::size_t eq = entry.find('=');
            EXPECT_EQ(ReadFileAt(folder + "/" + entry.substr(0, eq)), entry.substr(eq + 1))
                << entry;
        }
        // The names as the folder spells them now.
        Names spelt;
        for (const std::string& entry : c.after)
            spelt.push_back(entry.substr(0, entry.find('=')));
        Names there;
        EXPECT_TRUE(dir.ForEachName([&](std::string_view name, platform::Directory::NameType) {
            there.emplace_back(name);
        }));
        EXPECT_EQ(Sorted(there), Sorted(spelt));

        const UndoOutcome undo = korimba::testing::UndoInFolder(folder, true);
        EXPECT_EQ(undo.Count(UndoAction::Fail) + undo.Count(UndoAction::Gone), 0u);
        for (const std::string& name : c.order)
            EXPECT_EQ(ReadFileAt(folder + "/" + name), name) << name;
    }
}

}  // namespace
}  // namespace korimba
