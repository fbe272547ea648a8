// Runs recorded and undone in small folders: the history of a folder, the
// identities of folder and files, and exactness after a crash at any point.
#include "core/undo/undo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/folder/listing.h"
#include "core/folder/ordering.h"
#include "core/undo/run_journal.h"
#include "platform/directory.h"
#include "platform/fault_hook.h"
#include "tests/core/folder/list_order.h"
#include "tests/core/run_in_folder.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scoped_fault_hook.h"
#include "tests/support/temp_dir.h"

namespace korimba {
namespace {

using korimba::testing::ScopedEnv;
using korimba::testing::TempDir;
using platform::FaultPoint;
using Names = std::vector<std::string>;

// Writes `bytes` as the whole of a record just made.
platform::Result<void> WriteRecord(platform::MappedFile& file, std::string_view bytes) {
    platform::Result<void> written = file.Reserve(std::max<std::size_t>(bytes.size(), 1));
    if (written)
        written = file.Append(bytes);
    if (written)
        written = file.Finish();
    return written;
}

// Removes the fault hook whatever a test does.
struct NoHookAfter {
    ~NoHookAfter() { platform::SetFaultHookForTesting({}); }
};

// A folder of files (content = own name) and a state folder of its own, so
// that the records the runs write can be looked at.
class UndoTest : public ::testing::Test {
  protected:
    std::string StateFolder() const { return state_ / "korimba"; }

    // Makes the files and lists them in the given order, all selected.
    void Files(const Names& names) {
        for (const std::string& name : names)
            tmp_.MakeFile(name, name);
        Show(names);
    }
    // Lists the folder afresh with the rows in the order of `names` (others
    // last) and selects just those.
    void Show(const Names& names) {
        ASSERT_EQ(korimba::testing::ListPath(list_, tmp_.path(), SortDirection::Ascending), 0);
        korimba::testing::PutInOrder(list_, names);
        for (std::size_t i = 0; i < list_.Count(); ++i) {
            list_.SetSelected(i, korimba::testing::RankIn(names, list_.Text(i, 0)) <
                                     static_cast<int>(names.size()));
        }
    }
    RunOutcome Run(const std::string& added, MoveObserver* observer = nullptr) {
        return korimba::testing::RunInFolder(list_, tmp_.path(), added, 4, observer);
    }
    // The undo previewed, then executed: the preview must foresee each step.
    UndoOutcome Undo() {
        const Names before = tmp_.Names();
        const UndoOutcome plan = korimba::testing::UndoInFolder(tmp_.path(), false);
        EXPECT_EQ(tmp_.Names(), before) << "the preview changed the folder";
        UndoOutcome done = korimba::testing::UndoInFolder(tmp_.path(), true);
        EXPECT_EQ(plan.ending, done.ending);
        EXPECT_EQ(plan.steps.size(), done.steps.size());
        for (std::size_t i = 0; i < std::min(plan.steps.size(), done.steps.size()); ++i) {
            EXPECT_EQ(plan.steps[i].name, done.steps[i].name);
            EXPECT_EQ(plan.steps[i].action, done.steps[i].action) << done.steps[i].name;
            EXPECT_EQ(plan.steps[i].error, done.steps[i].error);
        }
        return done;
    }
    std::vector<RecordedRun> History() const {
        const JobOutcome job = korimba::testing::UndoJobInFolder(
            tmp_.path(), false, nullptr, UndoStateFolder(), JobMode::History);
        EXPECT_EQ(job.ending, JobEnding::Done);
        return job.history;
    }
    FolderHistory HistoryFolder() const { return FolderHistory(StateFolder(), tmp_.path()); }
    // Puts `bytes` into the folder's history as its newest record.
    std::string AddRecord(const std::string& bytes) const {
        platform::Result<FolderHistory::NewRecordFile> record = HistoryFolder().NewRecord();
        EXPECT_TRUE(record);
        if (!record)
            return std::string();
        EXPECT_TRUE(WriteRecord(record->file, bytes));
        return record->path;
    }
    RecordedFolder ThisFolder() const {
        const platform::Directory dir = platform::Directory::Open(tmp_.path()).value();
        const platform::Result<RecordedFolder> folder = RecordedFolderOf(dir);
        EXPECT_TRUE(folder);
        return folder ? *folder : RecordedFolder{};
    }
    void ExpectFile(const std::string& name, const std::string& content) {
        EXPECT_EQ(tmp_.Read(name), content) << name;
    }

    TempDir tmp_;
    TempDir state_;
    ScopedEnv stateHome_{"XDG_STATE_HOME", state_.path()};
    FileList list_;
};

TEST_F(UndoTest, EveryRunRecordsItsMovesOutsideTheFolder) {
    Files({"a.jpg", "b.jpg", "p0001.jpg"});
    const RunOutcome outcome = Run("p");  // a -> p0001 fails; b -> p0002; p0001 -> p0003
    EXPECT_EQ(outcome.recordError, 0);

    const std::vector<RecordedRun> runs = History();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].summary.state, RecordState::Complete);
    EXPECT_EQ(runs[0].summary.folder, ThisFolder());
    EXPECT_EQ(runs[0].summary.recorded, 3u);
    EXPECT_EQ(runs[0].summary.made, 2u);
    EXPECT_LE(std::time(nullptr) - runs[0].summary.time, 60);
    EXPECT_EQ(runs[0].recordPath.rfind(StateFolder() + "/", 0), 0u);
    // Nothing but the renamed files in the folder.
    EXPECT_EQ(tmp_.Names(), (Names{"a.jpg", "p0002.jpg", "p0003.jpg"}));
    // The record is the user's own.
    struct stat st {};
    ASSERT_EQ(stat(runs[0].recordPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(UndoTest, TheCallersObserverHearsOfTheRecordFirstThenEveryMove) {
    struct Listener : MoveObserver {
        std::vector<std::string> heard;
        void BeforeRun(int unrecorded) override {
            heard.push_back("run " + std::to_string(unrecorded));
        }
        void BeforeMove(const std::string& from, const std::string&, const KnownFile*) override {
            heard.push_back("before " + from);
        }
        void AfterMove(const std::string& from, const std::string&, int) override {
            heard.push_back("after " + from);
        }
    } listener;
    Files({"a.jpg", "b.jpg"});
    Run("p", &listener);
    EXPECT_EQ(listener.heard,
              (Names{"run 0", "before a.jpg", "after a.jpg", "before b.jpg", "after b.jpg"}));
}

TEST_F(UndoTest, UndoAfterACompleteRunBringsEveryNameBackAndMarksTheRunUndone) {
    const Names names = {"sea.jpg", "new\nline.txt", std::string("\x83\x5c.jpg"), "README"};
    Files(names);
    ASSERT_EQ(Run("photo").Count(RowAction::Move), 4u);

    const UndoOutcome undo = Undo();
    EXPECT_EQ(undo.ending, UndoEnding::Done);
    EXPECT_EQ(undo.Count(UndoAction::MoveBack), 4u);
    EXPECT_EQ(undo.steps.front().oldName, "README");  // last move first
    for (const std::string& name : names)
        ExpectFile(name, name);
    // The record stays, undone; an undo is never undone itself.
    ASSERT_EQ(History().size(), 1u);
    EXPECT_TRUE(History()[0].undone);
    EXPECT_EQ(korimba::testing::UndoInFolder(tmp_.path(), true).ending, UndoEnding::NothingToUndo);
    for (const std::string& name : names)
        ExpectFile(name, name);
}

TEST_F(UndoTest, UndoAgainGoesOneRunFurtherBack) {
    Files({"a.jpg", "b.jpg"});
    Run("p");
    Show({"p0001.jpg", "p0002.jpg"});
    Run("q");
    Show({"q0001.jpg", "q0002.jpg"});
    Run("r");
    ASSERT_EQ(tmp_.Names(), (Names{"r0001.jpg", "r0002.jpg"}));
    ASSERT_EQ(History().size(), 3u);

    Undo();
    EXPECT_EQ(tmp_.Names(), (Names{"q0001.jpg", "q0002.jpg"}));
    Undo();
    EXPECT_EQ(tmp_.Names(), (Names{"p0001.jpg", "p0002.jpg"}));
    Undo();
    EXPECT_EQ(tmp_.Names(), (Names{"a.jpg", "b.jpg"}));
    ExpectFile("a.jpg", "a.jpg");
    EXPECT_EQ(Undo().ending, UndoEnding::NothingToUndo);
}

TEST_F(UndoTest, UndoAfterAStoppedRunMovesBackWhatMovedBeforeTheStop) {
    Files({"a.jpg", "b.jpg", "p0003.jpg", "c.jpg"});
    const RunOutcome outcome = Run("p");
    ASSERT_EQ(outcome.ending, RunEnding::StoppedAtSameName);
    ASSERT_EQ(tmp_.Names(), (Names{"c.jpg", "p0001.jpg", "p0002.jpg", "p0003.jpg"}));

    const UndoOutcome undo = Undo();
    EXPECT_EQ(undo.Count(UndoAction::MoveBack), 2u);
    EXPECT_EQ(tmp_.Names(), (Names{"a.jpg", "b.jpg", "c.jpg", "p0003.jpg"}));
    ExpectFile("a.jpg", "a.jpg");
}

TEST_F(UndoTest, AStoppedUndoKeepsWhatItDidNotReachForTheNextUndo) {
    const Names names = {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"};
    Files(names);
    ASSERT_EQ(Run("p").Count(RowAction::Move), 5u);

    // Stopped while it moves the second file back.
    RunControl control;
    int moves = 0;
    {
        testing::ScopedFaultHook hook([&](platform::FaultPoint point) {
            if (point == platform::FaultPoint::Move && ++moves == 2)
                control.RequestStop();
            return 0;
        });
        const UndoOutcome undo =
            korimba::testing::UndoInFolder(tmp_.path(), true, &control, StateFolder());
        EXPECT_EQ(undo.ending, UndoEnding::Cancelled);
        ASSERT_EQ(undo.steps.size(), 2u);
        EXPECT_EQ(undo.steps[0].oldName, "e.jpg");  // last move first
        EXPECT_EQ(undo.steps[1].oldName, "d.jpg");
    }
    EXPECT_EQ(tmp_.Names(), (Names{"d.jpg", "e.jpg", "p0001.jpg", "p0002.jpg", "p0003.jpg"}));
    ASSERT_FALSE(History().front().undone);

    // The next undo goes on with the rest, and the run counts as undone.
    const UndoOutcome again = Undo();
    EXPECT_EQ(again.ending, UndoEnding::Done);
    EXPECT_EQ(again.Count(UndoAction::MoveBack), 3u);
    for (const std::string& name : names)
        ExpectFile(name, name);
    EXPECT_TRUE(History().front().undone);
}

TEST_F(UndoTest, AFileMovedTwiceInOneRunComesBackInTwoSteps) {
    // The list still shows p0001.txt, which has gone; a.txt takes its name,
    // and the row p0001.txt then moves a.txt on again.
    Files({"a.txt", "p0001.txt", "b.txt"});
    ASSERT_EQ(unlink((tmp_ / "p0001.txt").c_str()), 0);
    Run("p");
    ASSERT_EQ(tmp_.Names(), (Names{"p0002.txt", "p0003.txt"}));
    ExpectFile("p0002.txt", "a.txt");

    const UndoOutcome undo = Undo();
    EXPECT_EQ(undo.Count(UndoAction::MoveBack), 3u);
    EXPECT_EQ(tmp_.Names(), (Names{"a.txt", "b.txt"}));
    ExpectFile("a.txt", "a.txt");
}

TEST_F(UndoTest, ALinkIsKnownByItselfNotByTheFileItLeadsTo) {
    // The list shows a link by the file it leads to; the run renames the
    // link, and undo must know it by its own size and time.
    tmp_.MakeFile("a.jpg", "a.jpg");
    tmp_.MakeFile("target.dat", "a file longer than the link to it");
    ASSERT_EQ(symlink("target.dat", (tmp_ / "l.jpg").c_str()), 0);
    Show({"a.jpg", "l.jpg"});
    Run("p");
    ASSERT_EQ(tmp_.Names(), (Names{"p0001.jpg", "p0002.jpg", "target.dat"}));

    const UndoOutcome undo = Undo();
    EXPECT_EQ(undo.Count(UndoAction::MoveBack), 2u);
    EXPECT_EQ(tmp_.Names(), (Names{"a.jpg", "l.jpg", "target.dat"}));
    struct stat st;
    ASSERT_EQ(lstat((tmp_ / "l.jpg").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(UndoTest, AFileFromBefore1970IsKnownToTheNanosecond) {
    tmp_.MakeFile("old.jpg", "old.jpg");
    const struct timespec times[2] = {{-101, 500000000}, {-101, 500000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, (tmp_ / "old.jpg").c_str(), times, 0), 0);
    Show({"old.jpg"});
    Run("p");
    ASSERT_EQ(tmp_.Names(), (Names{"p0001.jpg"}));

    EXPECT_EQ(Undo().Count(UndoAction::MoveBack), 1u);
    EXPECT_EQ(tmp_.Names(), (Names{"old.jpg"}));
}

TEST_F(UndoTest, UndoNeverReplacesAFileAndCanBeTriedAgain) {
    Files({"a.jpg", "b.jpg"});
    Run("p");
    tmp_.MakeFile("a.jpg", "someone else's");

    const UndoOutcome first = Undo();
    ASSERT_EQ(first.steps.size(), 2u);
    EXPECT_EQ(first.steps[0].action, UndoAction::MoveBack);  // b
    EXPECT_EQ(first.steps[1].action, UndoAction::Fail);      // a: its old name is taken
    EXPECT_EQ(first.steps[1].error, EEXIST);
    ExpectFile("a.jpg", "someone else's");
    ExpectFile("p0001.jpg", "a.jpg");
    ExpectFile("b.jpg", "b.jpg");
    ASSERT_EQ(History().size(), 1u);
    EXPECT_FALSE(History()[0].undone);
    EXPECT_EQ(History()[0].undoFailed, 1u);

    // Once the name is free, undo takes the same run again and finishes it.
    ASSERT_EQ(rename((tmp_ / "a.jpg").c_str(), (tmp_ / "other.jpg").c_str()), 0);
    const UndoOutcome second = Undo();
    ASSERT_EQ(second.steps.size(), 2u);
    EXPECT_EQ(second.steps[0].action, UndoAction::AlreadyBack);
    EXPECT_EQ(second.steps[1].action, UndoAction::MoveBack);
    ExpectFile("a.jpg", "a.jpg");
    ExpectFile("b.jpg", "b.jpg");
    EXPECT_TRUE(History()[0].undone);
}

// A run whose new names are other files' old names, undone by two undos:
// the first ends on a taken old name, the second finds the files it brought
// back already under their old names (one of them now under another file's
// new name) and counts them back, not as failures.
TEST_F(UndoTest, AnUndoThatFinishesAnEarlierOneCountsFilesAlreadyBackAsBack) {
    Files({"c.jpg", "p0003.jpg", "b.jpg"});
    Run("p");  // c -> p0001, p0003 -> p0002, b -> p0003
    ASSERT_EQ(tmp_.Names(), (Names{"p0001.jpg", "p0002.jpg", "p0003.jpg"}));
    tmp_.MakeFile("c.jpg", "someone else's");

    const UndoOutcome first = Undo();
    EXPECT_EQ(first.Count(UndoAction::MoveBack), 2u);
    EXPECT_EQ(first.Count(UndoAction::Fail), 1u);
    ASSERT_EQ(unlink((tmp_ / "c.jpg").c_str()), 0);

    const UndoOutcome second = Undo();
    ASSERT_EQ(second.steps.size(), 3u);
    EXPECT_EQ(second.steps[0].action, UndoAction::AlreadyBack);  // b, its new name p0003's
    EXPECT_EQ(second.steps[1].action, UndoAction::AlreadyBack);  // p0003
    EXPECT_EQ(second.steps[2].action, UndoAction::MoveBack);     // c
    EXPECT_EQ(second.Back().files, 3u);
    ExpectFile("b.jpg", "b.jpg");
    ExpectFile("c.jpg", "c.jpg");
    ExpectFile("p0003.jpg", "p0003.jpg");
    EXPECT_TRUE(History()[0].undone);
}

// Undo learns the folder's way to move from its first move, as the run
// does: on a folder that refuses the no-replace flag (and links), each file
// costs the calls it costs the run, not a try of every way.
TEST_F(UndoTest, UndoLearnsHowTheFolderMovesFilesOnce) {
    const struct {
        const char* folder;
        bool refusesFlag;
        bool refusesLinks;
        int flagCalls;  // for five files, in the run and in the undo
        int linkCalls;
    } cases[] = {
        {"ext4", false, false, 5, 0},
        {"NTFS through FUSE", true, false, 1, 5},
        {"exFAT", true, true, 1, 1},
    };
    const Names names = {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        for (const std::string& name : tmp_.Names())
            ASSERT_EQ(unlink((tmp_ / name).c_str()), 0);
        Files(names);
        int flagCalls = 0;
        int linkCalls = 0;
        const korimba::testing::ScopedFaultHook hook([&](FaultPoint point) {
            if (point == FaultPoint::RenameNoReplace) {
                ++flagCalls;
                return c.refusesFlag ? EINVAL : 0;
            }
            if (point == FaultPoint::Link) {
                ++linkCalls;
                return c.refusesLinks ? EPERM : 0;
            }
            return 0;
        });
        ASSERT_EQ(Run("p").Count(RowAction::Move), 5u);
        EXPECT_EQ(flagCalls, c.flagCalls) << "the run";
        EXPECT_EQ(linkCalls, c.linkCalls) << "the run";
        flagCalls = linkCalls = 0;
        const UndoOutcome undo = korimba::testing::UndoInFolder(tmp_.path(), true);
        EXPECT_EQ(undo.Count(UndoAction::MoveBack), 5u);
        EXPECT_EQ(flagCalls, c.flagCalls) << "the undo";
        EXPECT_EQ(linkCalls, c.linkCalls) << "the undo";
        EXPECT_EQ(tmp_.Names(), names);
    }
}

TEST_F(UndoTest, OnlyTheFilesTheRunRenamedAreMovedBack) {
    Files({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    Run("p");
    ASSERT_EQ(unlink((tmp_ / "p0002.jpg").c_str()), 0);  // gone
    ASSERT_EQ(rename((tmp_ / "p0003.jpg").c_str(), (tmp_ / "keep").c_str()), 0);
    tmp_.MakeDir("p0003.jpg");  // a folder has the name now
    ASSERT_EQ(unlink((tmp_ / "p0004.jpg").c_str()), 0);
    tmp_.MakeFile("p0004.jpg", "another photo of another size");  // not the file the run renamed

    const UndoOutcome undo = Undo();
    ASSERT_EQ(undo.steps.size(), 4u);
    EXPECT_EQ(undo.steps[0].action, UndoAction::NotTheFile);
    EXPECT_EQ(undo.steps[0].name, "p0004.jpg");
    EXPECT_EQ(undo.steps[1].action, UndoAction::Gone);
    EXPECT_EQ(undo.steps[1].error, EISDIR);
    EXPECT_EQ(undo.steps[2].action, UndoAction::Gone);
    EXPECT_EQ(undo.steps[2].error, ENOENT);
    EXPECT_EQ(undo.steps[3].action, UndoAction::MoveBack);
    ExpectFile("a.jpg", "a.jpg");
    ExpectFile("p0004.jpg", "another photo of another size");
    EXPECT_FALSE(tmp_.Exists("d.jpg"));
    // Nothing that a retry could change: the run counts as undone.
    EXPECT_TRUE(History()[0].undone);
}

TEST_F(UndoTest, ARunThatMovesNothingAddsNoRecordAndHidesNone) {
    Files({"a.jpg", "b.jpg"});
    Run("p");
    ASSERT_EQ(History().size(), 1u);

    // Stops at the first row: no move at all.
    Show({"p0001.jpg", "p0002.jpg"});
    EXPECT_EQ(Run("p").ending, RunEnding::StoppedAtSameName);
    // Every move fails: the targets are taken.
    tmp_.MakeFile("x.jpg");
    tmp_.MakeFile("q0001.jpg");
    Show({"x.jpg"});
    EXPECT_EQ(korimba::testing::RunInFolder(list_, tmp_.path(), "q", 4).Count(RowAction::Fail), 1u);

    EXPECT_EQ(History().size(), 1u);
    EXPECT_EQ(HistoryFolder().Records().size(), 1u);
    Undo();
    ExpectFile("a.jpg", "a.jpg");
    ExpectFile("b.jpg", "b.jpg");
}

TEST_F(UndoTest, ARunThatCannotBeRecordedSaysSoFirstGoesOnAndLeavesTheHistory) {
    NoHookAfter cleanup;
    Files({"a.jpg"});
    Run("p");
    const std::vector<std::string> before = HistoryFolder().Records();
    ASSERT_EQ(before.size(), 1u);

    // The room for the record cannot be had (a full disk).
    platform::SetFaultHookForTesting(
        [](FaultPoint point) { return point == FaultPoint::RecordWrite ? ENOSPC : 0; });
    struct Listener : MoveObserver {
        std::vector<std::string> heard;
        void BeforeRun(int unrecorded) override {
            heard.push_back("run " + std::to_string(unrecorded));
        }
        void BeforeMove(const std::string&, const std::string&, const KnownFile*) override {
            heard.push_back("move");
        }
        void AfterMove(const std::string&, const std::string&, int) override {}
    } listener;
    Show({"p0001.jpg"});
    const RunOutcome outcome = Run("q", &listener);
    EXPECT_EQ(outcome.Count(RowAction::Move), 1u);
    EXPECT_EQ(outcome.recordError, ENOSPC);
    EXPECT_EQ(listener.heard, (Names{"run " + std::to_string(ENOSPC), "move"}));
    EXPECT_EQ(HistoryFolder().Records(), before);

    // No state folder at all: below a file, it can never be made.
    platform::SetFaultHookForTesting({});
    state_.MakeFile("file");
    ScopedEnv noState("XDG_STATE_HOME", state_ / "file");
    Show({"q0001.jpg"});
    EXPECT_EQ(Run("r").recordError, ENOTDIR);
    ExpectFile("r0001.jpg", "a.jpg");
    // A run that moves nothing needs no record and lacks nothing.
    Show({"r0001.jpg"});
    EXPECT_EQ(Run("r").recordError, 0);
}

TEST_F(UndoTest, TheStateFolderItselfIsRenamedWithoutARecordInsideIt) {
    const std::string folder = StateFolder();
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    for (const char* name : {"x.txt", "y.txt"})
        std::ofstream(folder + "/" + name) << name;
    FileList list;
    ASSERT_EQ(korimba::testing::ListPath(list, folder, SortDirection::Ascending), 0);
    list.SetAllSelected(true);
    const RunOutcome outcome = korimba::testing::RunInFolder(list, folder, "p", 4);
    EXPECT_EQ(outcome.Count(RowAction::Move), 2u);
    EXPECT_EQ(outcome.recordError, EBUSY);
    ASSERT_EQ(korimba::testing::ListPath(list, folder, SortDirection::Ascending), 0);
    EXPECT_EQ(list.Count(), 2u);  // no record appeared among the files
}

// A run killed between writing a move and writing its result: whether the
// file the record names holds the new name tells whether the move happened.
TEST_F(UndoTest, AMoveWithoutAResultIsJudgedByTheFolder) {
    const struct {
        const char* what;
        Names files;  // what the folder holds after the "crash"
        std::size_t steps;
        Names after;  // after the undo
    } cases[] = {
        {"moved before the crash", {"p0001.jpg", "p0002.jpg"}, 2, {"a.jpg", "b.jpg"}},
        {"crashed before the move", {"p0001.jpg", "b.jpg"}, 1, {"a.jpg", "b.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        ScopedEnv state("XDG_STATE_HOME", state_ / c.what);
        // Contents chosen so that each file's identity is the one recorded.
        const std::string aBody = "a.jpg", bBody = "b.jpg";
        folder.MakeFile(c.files[0], aBody);
        folder.MakeFile(c.files[1], bBody);
        const platform::Directory dir = platform::Directory::Open(folder.path()).value();
        const RecordedFolder recorded = RecordedFolderOf(dir).value();
        const FileIdentity a = IdentityOfName(dir, c.files[0], recorded.inodesStable).value();
        const FileIdentity b = IdentityOfName(dir, c.files[1], recorded.inodesStable).value();
        std::string bytes = RecordHeader(recorded, 1);
        const std::string first = MoveLine("a.jpg", "p0001.jpg", a);
        bytes += first + ResultLine(0, first.size()) + MoveLine("b.jpg", "p0002.jpg", b);
        platform::Result<FolderHistory::NewRecordFile> record =
            FolderHistory(UndoStateFolder(), folder.path()).NewRecord();
        ASSERT_TRUE(record);
        ASSERT_TRUE(WriteRecord(record->file, bytes));

        const UndoOutcome plan = korimba::testing::UndoInFolder(folder.path(), false);
        const UndoOutcome done = korimba::testing::UndoInFolder(folder.path(), true);
        ASSERT_EQ(done.steps.size(), c.steps);
        EXPECT_EQ(plan.steps.size(), c.steps);
        EXPECT_EQ(done.steps[0].unconfirmed, c.steps == 2);
        EXPECT_EQ(done.run.summary.state, RecordState::Cut);
        EXPECT_EQ(folder.Names(), c.after);
        EXPECT_EQ(folder.Read("a.jpg"), aBody);
    }
}

TEST_F(UndoTest, ADamagedRecordMovesNothingIsNamedAndStays) {
    Files({"a.jpg"});
    Run("p");
    Show({"p0001.jpg"});
    Run("q");
    const std::string newest = HistoryFolder().Records().front();
    {
        std::fstream f(newest, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(0, std::ios::end);
        f << "garbage";
    }
    const UndoOutcome undo = korimba::testing::UndoInFolder(tmp_.path(), true);
    EXPECT_EQ(undo.ending, UndoEnding::RecordUnreadable);
    EXPECT_EQ(undo.run.recordPath, newest);
    EXPECT_NE(undo.run.summary.problem.find("last line"), std::string::npos)
        << undo.run.summary.problem;
    EXPECT_EQ(tmp_.Names(), (Names{"q0001.jpg"}));
    EXPECT_EQ(HistoryFolder().Records().size(), 2u);  // never deleted by undo
    EXPECT_EQ(History()[0].summary.state, RecordState::Damaged);

    // Forgetting it is the way on: undo then takes the run before.
    const ForgetOutcome forgot = korimba::testing::ForgetIn(tmp_.path());
    ASSERT_EQ(forgot.error, 0);
    ASSERT_TRUE(forgot.run);
    EXPECT_EQ(forgot.run->recordPath, newest);
    EXPECT_EQ(HistoryFolder().Records().size(), 1u);
    const UndoOutcome older = korimba::testing::UndoInFolder(tmp_.path(), true);
    ASSERT_EQ(older.steps.size(), 1u);
    EXPECT_EQ(older.steps[0].action, UndoAction::Gone);  // p0001.jpg is q0001.jpg now
}

TEST_F(UndoTest, APartialRecordSaysHowManyMovesItCovers) {
    NoHookAfter cleanup;
    Files({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    // The fourth record write fails once: the header, move 1 and its result
    // are in; the rest of the run is not.
    int writes = 0;
    platform::SetFaultHookForTesting([&](FaultPoint point) {
        return point == FaultPoint::RecordWrite && ++writes == 4 ? EIO : 0;
    });
    const RunOutcome outcome = Run("p");
    platform::SetFaultHookForTesting({});
    EXPECT_EQ(outcome.Count(RowAction::Move), 4u);
    EXPECT_EQ(outcome.recordError, EIO);

    const UndoOutcome undo = Undo();
    EXPECT_EQ(undo.run.summary.state, RecordState::Partial);
    EXPECT_EQ(undo.run.summary.covered, 1u);
    EXPECT_EQ(undo.run.summary.made, 4u);
    EXPECT_EQ(tmp_.Names(), (Names{"a.jpg", "p0002.jpg", "p0003.jpg", "p0004.jpg"}));
}

// Undo's question counts files and groups: a file that moved on from the
// name an earlier move gave it (a renumbering's cycle through a temporary
// name, the moves back of a cycle that could not be finished) counts once,
// a move that failed not at all, and a group once however many of its files
// moved. Records whose run did not count them (killed, or written before
// groups) are counted from their moves; a run's own count is taken as told.
TEST_F(UndoTest, TallyOfCountsEachFileAndGroupOnce) {
    struct Move {
        const char* from;
        const char* to;
        std::uint64_t group = 0;
    };
    const struct {
        const char* what;
        std::vector<Move> made;
        RunTally tally;
    } cases[] = {
        {"a plain run", {{"a", "p1"}, {"b", "p2"}}, {2, 0}},
        {"a swap", {{"x", "T"}, {"y", "x"}, {"T", "y"}}, {2, 0}},
        {"two cycles through one temporary name",
         {{"a", "T"}, {"b", "a"}, {"T", "b"}, {"c", "T"}, {"d", "c"}, {"T", "d"}},
         {4, 0}},
        {"a chain, then a cycle moved back",
         {{"c", "d"}, {"x", "T"}, {"y", "x"}, {"x", "y"}, {"T", "x"}},
         {3, 0}},
        {"two groups and a file on its own",
         {{"a.CR2", "p1.CR2", 1},
          {"a.JPG", "p1.JPG", 1},
          {"a.CR2.xmp", "p1.CR2.xmp", 1},
          {"b.jpg", "p2.jpg"},
          {"c.HEIC", "p3.HEIC", 5},
          {"c.MOV", "p3.MOV", 5}},
         {6, 2}},
        {"a group's swap through a temporary name",
         {{"p2.CR2", "T", 1}, {"p1.CR2", "p2.CR2", 3}, {"T", "p1.CR2", 1}},
         {2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool killed : {false, true}) {
            std::string bytes = RecordHeader(ThisFolder(), 1);
            for (const Move& move : c.made) {
                const std::string line =
                    MoveLine(move.from, move.to, {}, kRecordVersion, move.group);
                bytes += line + ResultLine(0, line.size());
            }
            // A move that failed is no file moved.
            const std::string failed = MoveLine("z", "p9", {}, kRecordVersion, 9);
            bytes += failed + ResultLine(EEXIST, failed.size());
            if (!killed)
                bytes += EndLine(c.made.size());
            RecordedRun run;
            run.recordPath = AddRecord(bytes);
            const platform::Result<RunTally> tally = TallyOf(run);
            ASSERT_TRUE(tally);
            EXPECT_EQ(*tally, c.tally);
        }
    }
    RecordedRun gone;
    gone.recordPath = state_ / "no such record";
    EXPECT_FALSE(TallyOf(gone));
    gone.summary.tally = RunTally{7, 2};
    const platform::Result<RunTally> told = TallyOf(gone);
    ASSERT_TRUE(told);
    EXPECT_EQ(*told, (RunTally{7, 2}));
}

TEST_F(UndoTest, AnotherFoldersRecordIsNeverApplied) {
    // Two paths whose records would share a history folder: the path inside
    // each record decides.
    Files({"a.jpg"});
    Run("p");
    RecordedFolder elsewhere = ThisFolder();
    elsewhere.path = "/elsewhere";
    AddRecord(RecordHeader(elsewhere, 1) + MoveLine("x.jpg", "p0001.jpg", {}) +
              ResultLine(0, MoveLine("x.jpg", "p0001.jpg", {}).size()) + EndLine(1));
    const UndoOutcome undo = korimba::testing::UndoInFolder(tmp_.path(), true);
    ASSERT_EQ(undo.steps.size(), 1u);
    EXPECT_EQ(undo.steps[0].oldName, "a.jpg");
    EXPECT_EQ(tmp_.Names(), (Names{"a.jpg"}));
}

TEST_F(UndoTest, AFolderThatIsNotTheRecordedOneIsRefused) {
    TempDir parent;
    const std::string import = parent / "import";
    ASSERT_EQ(mkdir(import.c_str(), 0700), 0);
    for (const char* name : {"a.jpg", "b.jpg"})
        std::ofstream(import + "/" + name) << name;
    FileList list;
    ASSERT_EQ(korimba::testing::ListPath(list, import, SortDirection::Ascending), 0);
    list.SetAllSelected(true);
    ASSERT_EQ(korimba::testing::RunInFolder(list, import, "photo", 4).Count(RowAction::Move), 2u);

    // The folder is moved away and a new one takes its name, with files of
    // the same names.
    ASSERT_EQ(rename(import.c_str(), (parent / "2024-trip").c_str()), 0);
    ASSERT_EQ(mkdir(import.c_str(), 0700), 0);
    for (const char* name : {"photo0001.jpg", "photo0002.jpg"})
        std::ofstream(import + "/" + name) << "unrelated";

    const UndoOutcome undo = korimba::testing::UndoInFolder(import, true);
    EXPECT_EQ(undo.ending, UndoEnding::NotTheFolder);
    EXPECT_TRUE(undo.steps.empty());
    TempDir* none = nullptr;
    (void)none;
    struct stat st {};
    EXPECT_EQ(stat((import + "/photo0001.jpg").c_str(), &st), 0);
    EXPECT_EQ(stat((parent / "2024-trip/photo0001.jpg").c_str(), &st), 0);
    // The record stays for the folder's path.
    EXPECT_EQ(korimba::testing::HistoryIn(import).size(), 1u);
}

TEST_F(UndoTest, AFolderThatCannotBeEnteredIsSaidSo) {
    for (const JobMode mode : {JobMode::Undo, JobMode::History, JobMode::Forget}) {
        const JobOutcome undo = korimba::testing::UndoJobInFolder(tmp_ / "gone", true, nullptr,
                                                                  UndoStateFolder(), mode);
        EXPECT_EQ(undo.ending, JobEnding::FolderNotOpened);
        ASSERT_TRUE(undo.error.has_value());
        EXPECT_EQ(undo.error->code(), ENOENT);
    }
}

TEST_F(UndoTest, TheHistoryKeepsTheLastTwentyRunsAndNothingOlderThanNinetyDays) {
    Files({"a.jpg"});
    std::string name = "a.jpg";
    for (std::size_t i = 0; i < kRunsKept + 2; ++i) {
        Show({name});
        const std::string added = "r" + std::to_string(i) + "_";
        ASSERT_EQ(Run(added).Count(RowAction::Move), 1u);
        name = added + "0001.jpg";
    }
    std::vector<std::string> records = HistoryFolder().Records();
    ASSERT_EQ(records.size(), kRunsKept);
    // The newest runs are the ones kept.
    EXPECT_EQ(History().front().summary.covered, 1u);

    // Make all but the newest old; the next run drops them.
    const std::time_t old = std::time(nullptr) - kRunsKeptSeconds - 3600;
    const timespec times[2] = {{old, 0}, {old, 0}};
    for (std::size_t i = 1; i < records.size(); ++i)
        ASSERT_EQ(utimensat(AT_FDCWD, records[i].c_str(), times, 0), 0);
    Show({name});
    Run("s");
    records = HistoryFolder().Records();
    EXPECT_EQ(records.size(), 2u);
}

TEST_F(UndoTest, RunsAndUndosInOneFolderTakeTurns) {
    Files({"a.jpg"});
    const FolderHistory history = HistoryFolder();

    // A second process (forked before the lock is taken, so that it holds
    // nothing of it) waits, says so before it does, and goes on once the
    // first lets go.
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        char go = 0;
        if (read(toChild[0], &go, 1) != 1)
            _exit(2);
        FolderLock lock;
        const platform::Result<void> taken = lock.Acquire(history, FolderLock::Wait::Yes, [&] {
            const char said = 'w';
            (void)!write(toParent[1], &said, 1);
        });
        _exit(taken ? 0 : 1);
    }
    close(toChild[0]);
    close(toParent[1]);
    auto first = std::make_unique<FolderLock>();
    ASSERT_TRUE(first->Acquire(history, FolderLock::Wait::No));
    FolderLock second;
    EXPECT_EQ(platform::ErrnoOf(second.Acquire(history, FolderLock::Wait::No)), EWOULDBLOCK);
    ASSERT_EQ(write(toChild[1], "g", 1), 1);
    char said = 0;
    ASSERT_EQ(read(toParent[0], &said, 1), 1);
    EXPECT_EQ(said, 'w');
    first.reset();  // lets go
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(toParent[0]);
    close(toChild[1]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(second.Acquire(history, FolderLock::Wait::No));
}

TEST_F(UndoTest, NoRecordIsMadeInAHistoryThatCannotBeRead) {
    // The new record must be numbered after every other; where the records
    // cannot be listed, its number cannot be known and the run goes
    // unrecorded rather than make a record that undo would take for older.
    AddRecord("korimba-undo 2\n");
    const std::string history = HistoryFolder().path();
    ASSERT_EQ(chmod(history.c_str(), 0300), 0);  // names may be made, not listed
    const auto failure = korimba::testing::RunInChild(
        [&]() -> std::string {
            const platform::Result<FolderHistory::NewRecordFile> record =
                HistoryFolder().NewRecord();
            if (record)
                return "a record was made: " + record->path;
            if (record.error().code() != EACCES)
                return std::string("it failed otherwise, in ") + record.error().call();
            return "";
        },
        korimba::testing::Privileges::DropRoot, state_.path());
    ASSERT_EQ(chmod(history.c_str(), 0700), 0);
    if (!failure)
        GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_EQ(*failure, "");
    EXPECT_EQ(HistoryFolder().Records().size(), 1u);
}

// Crashes, at every point that matters. The fixture's run moves a file onto
// a name that another file of the run has just left (p0002.jpg -> p0001.jpg,
// then x.jpg -> p0002.jpg), so an undo that moved a file twice, or the wrong
// file, would show in the names and contents.
class UndoCrashTest : public UndoTest {
  protected:
    const Names kNames = {"p0002.jpg", "x.jpg", "y.jpg", "z.jpg"};

    void SetUp() override {
        UndoTest::SetUp();
        for (std::size_t i = 0; i < kNames.size(); ++i)
            tmp_.MakeFile(kNames[i], std::string(i + 1, '.') + kNames[i]);
        Show(kNames);
    }
    void ExpectAllBack() {
        EXPECT_EQ(tmp_.Names(), (Names{"p0002.jpg", "x.jpg", "y.jpg", "z.jpg"}));
        for (std::size_t i = 0; i < kNames.size(); ++i)
            ExpectFile(kNames[i], std::string(i + 1, '.') + kNames[i]);
    }
    void RunInChild() { korimba::testing::RunInFolder(list_, tmp_.path(), "p", 4); }
    static void UndoInChild(const std::string& folder) {
        korimba::testing::UndoInFolder(folder, true);
    }
};

TEST_F(UndoCrashTest, ARunKilledAtAnyMoveOrRecordWriteIsUndoneExactly) {
    // Record writes of this run: the header, then two per move, then the end.
    const int kWrites = 1 + 2 * 4 + 1;
    struct Point {
        FaultPoint point;
        int calls;
    };
    std::vector<Point> points;
    for (int n = 1; n <= 4; ++n)
        points.push_back({FaultPoint::Move, n});
    for (int n = 1; n <= kWrites; ++n)
        points.push_back({FaultPoint::RecordWrite, n});
    for (const Point& p : points) {
        SCOPED_TRACE((p.point == FaultPoint::Move ? "move " : "record write ") +
                     std::to_string(p.calls));
        ASSERT_TRUE(korimba::testing::KilledAt(p.point, p.calls, [&] { RunInChild(); }));
        const UndoOutcome undo = korimba::testing::UndoInFolder(tmp_.path(), true);
        EXPECT_NE(undo.ending, UndoEnding::RecordUnreadable) << undo.run.summary.problem;
        ExpectAllBack();
        // Whatever was left of the killed run hides nothing further back.
        EXPECT_EQ(korimba::testing::UndoInFolder(tmp_.path(), true).Count(UndoAction::MoveBack),
                  0u);
        Show(kNames);
    }
}

TEST_F(UndoCrashTest, AnUndoKilledAtAnyPointFinishesExactlyWhenRunAgain) {
    struct Point {
        FaultPoint point;
        int calls;
    };
    std::vector<Point> points;
    for (int n = 1; n <= 4; ++n)
        points.push_back({FaultPoint::Move, n});
    // Progress writes of an undo: "pass", then two per move, then "done".
    for (int n = 1; n <= 1 + 2 * 4 + 1; ++n)
        points.push_back({FaultPoint::RecordWrite, n});
    for (const Point& p : points) {
        SCOPED_TRACE((p.point == FaultPoint::Move ? "move " : "progress write ") +
                     std::to_string(p.calls));
        ASSERT_EQ(korimba::testing::RunInFolder(list_, tmp_.path(), "p", 4).Count(RowAction::Move),
                  4u);
        ASSERT_EQ(tmp_.Names(), (Names{"p0001.jpg", "p0002.jpg", "p0003.jpg", "p0004.jpg"}));
        const std::string folder = tmp_.path();
        ASSERT_TRUE(korimba::testing::KilledAt(p.point, p.calls, [&] { UndoInChild(folder); }));
        // The undo that goes on is killed again at its first call of the
        // same kind, where it still has one to make.
        korimba::testing::KilledAt(p.point, 1, [&] { UndoInChild(folder); });
        const UndoOutcome again = korimba::testing::UndoInFolder(tmp_.path(), true);
        EXPECT_TRUE(again.ending == UndoEnding::Done || again.ending == UndoEnding::NothingToUndo);
        EXPECT_EQ(again.Count(UndoAction::Fail) + again.Count(UndoAction::NotTheFile), 0u);
        ExpectAllBack();
        EXPECT_TRUE(korimba::testing::HistoryIn(tmp_.path()).front().undone);
        Show(kNames);
    }
}

TEST_F(UndoCrashTest, AnUndoThatCannotKeepItsProgressStopsAndIsFinishedLater) {
    NoHookAfter cleanup;
    Run("p");
    int writes = 0;
    platform::SetFaultHookForTesting([&](FaultPoint point) {
        return point == FaultPoint::RecordWrite && ++writes == 4 ? EROFS : 0;
    });
    const UndoOutcome cut = korimba::testing::UndoInFolder(tmp_.path(), true);
    platform::SetFaultHookForTesting({});
    EXPECT_EQ(cut.ending, UndoEnding::Cancelled);
    EXPECT_EQ(cut.recordError, EROFS);
    const UndoOutcome rest = korimba::testing::UndoInFolder(tmp_.path(), true);
    EXPECT_EQ(rest.ending, UndoEnding::Done);
    ExpectAllBack();
}

TEST_F(UndoCrashTest, AStopEndsRunAndUndoBetweenMoves) {
    struct StopAfter : MoveObserver {
        RunControl* control;
        int left;
        void BeforeMove(const std::string&, const std::string&, const KnownFile*) override {}
        void AfterMove(const std::string&, const std::string&, int) override {
            if (--left == 0)
                control->RequestStop();
        }
    };
    RunControl stop;
    StopAfter observer;
    observer.control = &stop;
    observer.left = 2;
    const RunOutcome run =
        korimba::testing::RunInFolder(list_, tmp_.path(), "p", 4, &observer, &stop);
    EXPECT_EQ(run.ending, RunEnding::Cancelled);
    EXPECT_EQ(run.Count(RowAction::Move), 2u);
    EXPECT_EQ(History().front().summary.state, RecordState::Complete);

    const UndoOutcome undo = korimba::testing::UndoInFolder(tmp_.path(), true, &stop);
    EXPECT_EQ(undo.ending, UndoEnding::Cancelled);
    EXPECT_TRUE(undo.steps.empty());
    RunControl goOn;
    EXPECT_EQ(korimba::testing::UndoInFolder(tmp_.path(), true, &goOn).ending, UndoEnding::Done);
    ExpectAllBack();
}

// A look at a file or a move of undo step k fails. Only ENOENT means a file
// is gone: any other failure leaves the move to be done and the run to be
// undone, a folder that stopped answering stops the undo at once, and the
// next undo finishes it, every name and content back.
TEST_F(UndoCrashTest, AFailedLookOrMoveLeavesTheRunForTheNextUndoToFinish) {
    const struct {
        FaultPoint point;
        int error;
    } faults[] = {
        {FaultPoint::LookUp, ENOTCONN}, {FaultPoint::LookUp, EIO}, {FaultPoint::LookUp, EACCES},
        {FaultPoint::Move, ENOTCONN},   {FaultPoint::Move, EIO},   {FaultPoint::Move, EACCES},
        {FaultPoint::Move, ENODEV},
    };
    for (const auto& fault : faults) {
        for (const int k : {1, 3}) {
            SCOPED_TRACE(::testing::Message()
                         << (fault.point == FaultPoint::Move ? "move" : "look") << " of step " << k
                         << " fails with " << std::strerror(fault.error));
            ASSERT_EQ(Run("p").Count(RowAction::Move), 4u);
            UndoOutcome first;
            {
                int calls = 0;
                korimba::testing::ScopedFaultHook hook([&](FaultPoint point) {
                    return point == fault.point && ++calls >= k ? fault.error : 0;
                });
                first = korimba::testing::UndoInFolder(tmp_.path(), true);
            }
            const bool lost = platform::IsFolderLost(fault.error);
            EXPECT_EQ(first.ending, lost ? UndoEnding::FolderLost : UndoEnding::Done);
            // Stopped at the first such failure, or every step after it tried.
            ASSERT_EQ(first.steps.size(), lost ? std::size_t(k) : 4u);
            EXPECT_EQ(first.Count(UndoAction::Gone), 0u);
            EXPECT_EQ(first.Count(UndoAction::MoveBack), std::size_t(k - 1));
            EXPECT_EQ(first.steps.back().action, UndoAction::Fail);
            EXPECT_EQ(first.steps.back().error, fault.error);
            const RecordedRun run = History().front();
            EXPECT_FALSE(run.undone);
            EXPECT_EQ(run.undoBack, std::uint64_t(k - 1));

            const UndoOutcome second = korimba::testing::UndoInFolder(tmp_.path(), true);
            EXPECT_EQ(second.ending, UndoEnding::Done);
            EXPECT_EQ(second.Count(UndoAction::Fail), 0u);
            ExpectAllBack();
            EXPECT_TRUE(History().front().undone);
            Show(kNames);
        }
    }
}

// Where a folder cannot rename without replacing (ntfs-3g), a move is a link
// and an unlink; a process killed between the two leaves one file under
// both names. The next run finishes the move, and undo puts the file back
// under its old name alone.
TEST_F(UndoCrashTest, AMoveKilledBetweenItsLinkAndItsUnlinkEndsWithOneNamePerFile) {
    // Moves go by link and unlink; the `n`th unlink kills the process.
    const auto killedAtUnlink = [](int n, const std::function<void()>& work) {
        return korimba::testing::KilledAt(FaultPoint::Unlink, n, work, [](FaultPoint point) {
            return point == FaultPoint::RenameNoReplace ? EINVAL : 0;
        });
    };
    for (const int n : {1, 2, 4}) {
        SCOPED_TRACE(n);
        // A run killed there: its record ends in a move begun, not confirmed.
        ASSERT_TRUE(killedAtUnlink(n, [&] { RunInChild(); }));
        EXPECT_EQ(tmp_.Names().size(), kNames.size() + 1) << "one file under two names";
        const UndoOutcome undo = korimba::testing::UndoInFolder(tmp_.path(), true);
        EXPECT_EQ(undo.ending, UndoEnding::Done);
        EXPECT_EQ(undo.Count(UndoAction::Fail), 0u);
        ExpectAllBack();
        Show(kNames);

        // An undo killed there goes on with the next undo.
        ASSERT_EQ(korimba::testing::RunInFolder(list_, tmp_.path(), "p", 4).Count(RowAction::Move),
                  4u);
        const std::string folder = tmp_.path();
        ASSERT_TRUE(killedAtUnlink(n, [&] { UndoInChild(folder); }));
        EXPECT_EQ(tmp_.Names().size(), kNames.size() + 1);
        const UndoOutcome rest = korimba::testing::UndoInFolder(tmp_.path(), true);
        EXPECT_EQ(rest.ending, UndoEnding::Done);
        EXPECT_EQ(rest.Count(UndoAction::Fail), 0u);
        ExpectAllBack();
        EXPECT_TRUE(History().front().undone);
        Show(kNames);
    }
    // The next run finishes such a move before it lists the folder.
    ASSERT_TRUE(killedAtUnlink(2, [&] { RunInChild(); }));
    const platform::Directory dir = platform::Directory::Open(tmp_.path()).value();
    const std::optional<InterruptedMove> finished = FinishInterruptedMove(dir);
    ASSERT_TRUE(finished.has_value());
    EXPECT_TRUE(finished->finished);
    EXPECT_EQ(tmp_.Names().size(), kNames.size());
    EXPECT_FALSE(FinishInterruptedMove(dir).has_value()) << "nothing left to finish";
    EXPECT_EQ(korimba::testing::UndoInFolder(tmp_.path(), true).ending, UndoEnding::Done);
    ExpectAllBack();
}

// A file changed between listing and run. The run records the file it moves,
// whatever its row showed, and undo knows it by its inode and birth time:
// a file edited in place moves back; a file that took its name after the
// run is left alone.
TEST_F(UndoTest, TheRecordNamesTheFileTheRunMoved) {
    const auto append = [&](const std::string& name, const std::string& more) {
        std::ofstream(tmp_ / name, std::ios::app) << more;
    };
    const auto replace = [&](const std::string& name, const std::string& content) {
        tmp_.MakeFile("new.tmp", content);  // written aside, then put in its place
        ASSERT_EQ(rename((tmp_ / "new.tmp").c_str(), (tmp_ / name).c_str()), 0);
    };
    const auto swap = [&](const std::string& a, const std::string& b) {
        ASSERT_EQ(rename((tmp_ / a).c_str(), (tmp_ / "swap.tmp").c_str()), 0);
        ASSERT_EQ(rename((tmp_ / b).c_str(), (tmp_ / a).c_str()), 0);
        ASSERT_EQ(rename((tmp_ / "swap.tmp").c_str(), (tmp_ / b).c_str()), 0);
    };
    const struct {
        const char* what;
        std::function<void()> beforeRun;  // after the listing
        std::function<void()> afterRun;
        Names back;  // what undo leaves, with each file's content
        Names contents;
    } cases[] = {
        {"appended to before the run",
         [&] { append("b.jpg", "+more"); },
         {},
         {"a.jpg", "b.jpg", "c.jpg"},
         {"a.jpg", "b.jpg+more", "c.jpg"}},
        {"replaced before the run",
         [&] { replace("b.jpg", "the new b"); },
         {},
         {"a.jpg", "b.jpg", "c.jpg"},
         {"a.jpg", "the new b", "c.jpg"}},
        {"swapped before the run",
         [&] { swap("a.jpg", "b.jpg"); },
         {},
         {"a.jpg", "b.jpg", "c.jpg"},
         {"b.jpg", "a.jpg", "c.jpg"}},
        {"edited in place after the run",
         {},
         [&] { append("p0002.jpg", "+edit"); },
         {"a.jpg", "b.jpg", "c.jpg"},
         {"a.jpg", "b.jpg+edit", "c.jpg"}},
        {"replaced after the run",
         {},
         [&] { replace("p0002.jpg", "b.jpg"); },
         {"a.jpg", "c.jpg", "p0002.jpg"},
         {"a.jpg", "c.jpg", "b.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Files({"a.jpg", "b.jpg", "c.jpg"});
        if (c.beforeRun)
            c.beforeRun();
        ASSERT_EQ(Run("p").Count(RowAction::Move), 3u);
        if (c.afterRun)
            c.afterRun();
        Undo();
        EXPECT_EQ(tmp_.Names(), c.back);
        for (std::size_t i = 0; i < c.back.size(); ++i)
            ExpectFile(c.back[i], c.contents[i]);
        for (const std::string& name : tmp_.Names())
            ASSERT_EQ(unlink((tmp_ / name).c_str()), 0);
    }
}

// Bytes of an undo's progress that are not what the undo wrote make the run
// damaged: undo moves nothing rather than guess which moves are back.
TEST_F(UndoTest, ADamagedProgressFileStopsUndoAndMovesNothing) {
    const auto checked = [](std::string line) {
        EndLineWithChecksum(line);
        return line;
    };
    const struct {
        const char* what;
        std::function<std::string(std::string)> damage;  // the progress file's bytes
    } cases[] = {
        {"a flipped bit",
         [](std::string bytes) {
             bytes[bytes.find("pass") + 1] ^= 0x02;
             return bytes;
         }},
        {"an index past the end wrapping to zero",
         [&](std::string bytes) { return bytes + checked("b 18446744073709551615"); }},
        {"an index the record does not hold",
         [&](std::string bytes) { return bytes + checked("b 4"); }},
        {"a number too long",
         [&](std::string bytes) { return bytes + checked("a 99999999999999999999999 0 0"); }},
        {"a line of no kind", [&](std::string bytes) { return bytes + checked("x 1"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Files({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
        ASSERT_EQ(Run("p").Count(RowAction::Move), 4u);
        // An undo stopped after its first move leaves a progress file.
        int writes = 0;
        {
            korimba::testing::ScopedFaultHook hook([&](FaultPoint point) {
                return point == FaultPoint::RecordWrite && ++writes == 4 ? EROFS : 0;
            });
            ASSERT_EQ(korimba::testing::UndoInFolder(tmp_.path(), true).ending,
                      UndoEnding::Cancelled);
        }
        const std::string progress = FolderHistory::ProgressPath(History().front().recordPath);
        std::ifstream in(progress, std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        ASSERT_NE(written.find("pass"), std::string::npos);
        const std::string bytes = c.damage(written);
        std::ofstream(progress, std::ios::binary | std::ios::trunc) << bytes;
        const Names before = tmp_.Names();
        const UndoOutcome undo = korimba::testing::UndoInFolder(tmp_.path(), true);
        EXPECT_EQ(undo.ending, UndoEnding::RecordUnreadable);
        EXPECT_NE(undo.run.summary.problem.find("progress of its undo"), std::string::npos)
            << undo.run.summary.problem;
        EXPECT_EQ(tmp_.Names(), before);
        ASSERT_TRUE(FolderHistory::RemoveRecord(History().front().recordPath));
        for (const std::string& name : tmp_.Names())
            ASSERT_EQ(unlink((tmp_ / name).c_str()), 0);
    }
}

// A run killed between the link and the unlink of a move leaves one file
// under both names, and a record whose last move has no result. The next run
// finishes that move from the folder's newest record alone; a record closed
// by its run leaves both names as they are, unless its undo was cut off in
// the move back of those names.
TEST_F(UndoTest, OnlyTheNewestRecordCutInAMoveHasItFinished) {
    const auto record = [&](const std::string& to, int version, bool closed) {
        const platform::Directory dir = platform::Directory::Open(tmp_.path()).value();
        RecordedFolder folder = ThisFolder();
        folder.birthTimesKept = folder.birthTimesKept && version >= 3;
        std::string bytes = RecordHeader(folder, 1700000000, version);
        const std::string done = MoveLine("y", "z", {}, version);
        bytes += done + ResultLine(0, done.size(), version);
        FileIdentity file = IdentityOfName(dir, to, true).value();
        if (version < 3)
            file.birthTime = 0;
        const std::string line = MoveLine("old", to, file, version);
        bytes += line;
        if (closed)
            bytes += ResultLine(0, line.size(), version) + EndLine(2, version);
        return bytes;
    };
    const auto undoBegun = [](const std::string& recordPath) {
        std::string lines;
        for (std::string line : {"pass", "b 1"}) {
            EndLineWithChecksum(line);
            lines += line;
        }
        korimba::testing::WriteFileAt(FolderHistory::ProgressPath(recordPath), lines);
    };
    std::string endLike = EndLine(2);
    endLike.pop_back();
    const struct {
        const char* what;
        std::string to;  // the new name, made a second name of "old"
        // The records, oldest first, each given the new name.
        std::vector<std::function<void(const std::string& to)>> records;
        // The name the move's finishing removes: the old one where the run
        // was cut off, the new one where its undo was; none where nothing is
        // finished.
        std::optional<std::string> removed;
    } cases[] = {
        {"a run killed in its last move",
         "p1",
         {[&](const std::string& to) { AddRecord(record(to, kRecordVersion, false)); }},
         "old"},
        {"a run killed in its last move, then room set aside",
         "p1",
         {[&](const std::string& to) {
             AddRecord(record(to, kRecordVersion, false) + std::string(100, '\0'));
         }},
         "old"},
        {"a run of version 2 killed in a move to a name like an end line",
         "p\nend 2",
         {[&](const std::string& to) { AddRecord(record(to, 2, false)); }},
         "old"},
        {"a run killed in a move to a name like a checked end line",
         "p\n" + endLike,
         {[&](const std::string& to) { AddRecord(record(to, kRecordVersion, false)); }},
         "old"},
        {"a killed run under a newer record of another folder",
         "p1",
         {[&](const std::string& to) { AddRecord(record(to, kRecordVersion, false)); },
          [&](const std::string& to) {
              RecordedFolder elsewhere = ThisFolder();
              elsewhere.path = "/elsewhere";
              std::string bytes = record(to, kRecordVersion, true);
              AddRecord(RecordHeader(elsewhere, 1) +
                        bytes.substr(RecordHeader(ThisFolder(), 1700000000).size()));
          }},
         "old"},
        {"a closed run",
         "p1",
         {[&](const std::string& to) { AddRecord(record(to, kRecordVersion, true)); }},
         std::nullopt},
        {"a closed run of version 2",
         "p1",
         {[&](const std::string& to) { AddRecord(record(to, 2, true)); }},
         std::nullopt},
        {"a closed run whose undo is under way",
         "p1",
         {[&](const std::string& to) { undoBegun(AddRecord(record(to, kRecordVersion, true))); }},
         "p1"},
        {"a closed run whose end line is damaged",
         "p1",
         {[&](const std::string& to) {
             std::string bytes = record(to, kRecordVersion, true);
             bytes[bytes.size() - 2] = bytes[bytes.size() - 2] == '0' ? '1' : '0';
             AddRecord(bytes);
         }},
         std::nullopt},
        {"a killed run under a newer closed one",
         "p1",
         {[&](const std::string& to) { AddRecord(record(to, kRecordVersion, false)); },
          [&](const std::string& to) { AddRecord(record(to, kRecordVersion, true)); }},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tmp_.MakeFile("old", "content");
        ASSERT_EQ(link((tmp_ / "old").c_str(), (tmp_ / c.to).c_str()), 0);
        for (const auto& add : c.records)
            add(c.to);
        const platform::Directory dir = platform::Directory::Open(tmp_.path()).value();
        const std::optional<InterruptedMove> move = FinishInterruptedMove(dir, StateFolder());
        ASSERT_EQ(move.has_value(), c.removed.has_value());
        if (c.removed) {
            const std::string kept = *c.removed == "old" ? c.to : "old";
            EXPECT_EQ(move->from, *c.removed);
            EXPECT_EQ(move->to, kept);
            EXPECT_TRUE(move->finished);
            EXPECT_EQ(tmp_.Names(), (Names{kept}));
        } else {
            EXPECT_EQ(tmp_.Names(), (Names{"old", c.to}));
        }
        for (const std::string& path : HistoryFolder().Records())
            ASSERT_TRUE(FolderHistory::RemoveRecord(path));
        for (const std::string& name : tmp_.Names())
            ASSERT_EQ(unlink((tmp_ / name).c_str()), 0);
    }
}

// Records written by earlier versions (version 2: no checksums, no birth
// times; version 3: no groups, no counts) are still undone, by the rules
// they were written under, and counted from their moves.
TEST_F(UndoTest, RecordsOfEarlierVersionsAreStillUndone) {
    for (const int version : {2, 3}) {
        SCOPED_TRACE(version);
        tmp_.MakeFile("p0001.jpg", "a.jpg");
        tmp_.MakeFile("p0002.jpg", "b.jpg");
        const platform::Directory dir = platform::Directory::Open(tmp_.path()).value();
        RecordedFolder folder = ThisFolder();
        folder.birthTimesKept = folder.birthTimesKept && version >= 3;
        std::string bytes = RecordHeader(folder, 1700000000, version);
        const std::pair<const char*, const char*> moves[] = {{"a.jpg", "p0001.jpg"},
                                                             {"b.jpg", "p0002.jpg"}};
        for (const auto& [from, to] : moves) {
            FileIdentity file = IdentityOfName(dir, to, true).value();
            if (version < 3)
                file.birthTime = 0;
            const std::string line = MoveLine(from, to, file, version);
            bytes += line + ResultLine(0, line.size(), version);
        }
        AddRecord(bytes + EndLine(2, version));
        const RecordedRun run = History().front();
        ASSERT_EQ(run.summary.version, version);
        const platform::Result<RunTally> tally = TallyOf(run);
        ASSERT_TRUE(tally);
        EXPECT_EQ(*tally, (RunTally{2, 0}));
        const UndoOutcome undo = Undo();
        EXPECT_EQ(undo.ending, UndoEnding::Done);
        EXPECT_EQ(undo.Back(), (RunTally{2, 0}));
        ExpectFile("a.jpg", "a.jpg");
        ExpectFile("b.jpg", "b.jpg");
        EXPECT_TRUE(History().front().undone);
        ASSERT_EQ(unlink((tmp_ / "a.jpg").c_str()), 0);
        ASSERT_EQ(unlink((tmp_ / "b.jpg").c_str()), 0);
    }
}

}  // namespace
}  // namespace korimba
