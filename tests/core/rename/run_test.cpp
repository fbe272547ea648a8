#include "core/rename/run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/folder/listing.h"
#include "core/folder/ordering.h"
#include "core/undo/run_journal.h"
#include "platform/current_directory.h"
#include "platform/directory.h"
#include "platform/fault_hook.h"
#include "tests/core/folder/list_order.h"
#include "tests/core/run_in_folder.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace korimba {
namespace {

using korimba::testing::TempDir;
using Names = std::vector<std::string>;

TEST(RealFolderViewTest, ACaseOnlyRenameIsRefusedWhereTheFolderWasNotReadWhole) {
    // A folder that ignores case, read only in part: the name that was not
    // read may be another file's, so the plain rename that a case change
    // takes there must not be risked. (Two files here stand for the other
    // spelling that the unread part held.)
    TempDir tmp;
    tmp.MakeFile("a.jpg", "mine");
    tmp.MakeFile("A.JPG", "another file");
    const platform::Directory dir = platform::Directory::Open(tmp.path()).value();
    FolderSnapshot partial{{"a.jpg", EntryKind::File}};
    partial.SetIgnoresCase(true);
    partial.MarkIncomplete();
    RealFolderView view(dir, std::move(partial));
    EXPECT_EQ(view.Move("a.jpg", "A.JPG", nullptr), EEXIST);
    EXPECT_EQ(tmp.Read("A.JPG"), "another file");
    EXPECT_EQ(tmp.Read("a.jpg"), "mine");
}

TEST(NewNameTest, AddedNameNumberAndExtension) {
    const struct {
        const char* oldName;
        const char* added;
        int digits;
        std::int64_t counter;
        const char* expected;
    } cases[] = {
        {"sea.jpg", "photo", 4, 1, "photo0001.jpg"},
        {"archive.tar.gz", "photo", 4, 2, "photo0002.gz"},
        {"README", "photo", 4, 3, "photo0003"},
        {".profile", "photo", 4, 4, "photo0004.profile"},
        {"Beach.JPG", "photo", 4, 5, "photo0005.JPG"},
        {"a.jpg", "", 4, 1, "0001.jpg"},
        {"a.jpg", "50%off", 4, 1, "50%off0001.jpg"},
        {"a.jpg", "p", 1, 1, "p1.jpg"},
        {"a.jpg", "p", 1, 12, "p12.jpg"},  // never cut
        {"a.jpg", "p", 2, 1000, "p1000.jpg"},
        {"a.jpg", "p", 5, 1000, "p01000.jpg"},
        {"a.jpg", "p", 10, 1, "p0000000001.jpg"},
        {"a.jpg", "p", 10, 12, "p0000000012.jpg"},
        {"\xE5\x86\x99\xE7\x9C\x9F.JPG", "\xE6\x97\x85", 3, 7,
         "\xE6\x97\x85"
         "007.JPG"},
        {"dir.d/x", "p", 4, 1, "p0001.d/x"},  // only names ever reach it; the dot is last
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NewName(c.oldName, c.added, c.digits, c.counter), c.expected)
            << c.oldName << " " << c.added << " " << c.digits << " " << c.counter;
    }
}

// A folder with a few files, listed as the dialog lists them.
class RunTest : public ::testing::Test {
  protected:
    void SetUp() override { cwd_ = platform::CurrentDirectory(); }
    void TearDown() override { EXPECT_EQ(platform::CurrentDirectory(), cwd_); }

    // Makes the files (content = own name) and lists them in the given order.
    void Files(const Names& names) {
        for (const std::string& n : names)
            tmp_.MakeFile(n, n);
        ASSERT_EQ(korimba::testing::ListPath(list_, tmp_.path(), SortDirection::Ascending), 0);
        ShowInOrder(names);
    }
    // Puts the rows in the order of `names` (rows not named go last).
    void ShowInOrder(const Names& names) { korimba::testing::PutInOrder(list_, names); }
    void Select(const Names& names) {
        for (std::size_t i = 0; i < list_.Count(); ++i) {
            for (const std::string& n : names) {
                if (list_.Text(i, 0) == n)
                    list_.SetSelected(i, true);
            }
        }
    }
    RunOutcome Run(const std::string& added, int digits = 4) {
        const RunOutcome preview =
            korimba::testing::PreviewInFolder(list_, tmp_.path(), added, digits);
        RunOutcome outcome = korimba::testing::RunInFolder(list_, tmp_.path(), added, digits);
        ExpectSameDecisions(preview, outcome);
        return outcome;
    }
    static void ExpectSameDecisions(const RunOutcome& preview, const RunOutcome& run) {
        EXPECT_EQ(preview.ending, run.ending);
        ASSERT_EQ(preview.rows.size(), run.rows.size());
        for (std::size_t i = 0; i < run.rows.size(); ++i) {
            SCOPED_TRACE("row " + run.rows[i].oldName);
            EXPECT_EQ(preview.rows[i].action, run.rows[i].action);
            EXPECT_EQ(preview.rows[i].newName, run.rows[i].newName);
            EXPECT_EQ(preview.rows[i].error, run.rows[i].error);
            EXPECT_EQ(preview.rows[i].number, run.rows[i].number);
        }
    }
    // Each file still holds its original name as content: where did it go?
    void ExpectFile(const std::string& name, const std::string& content) {
        EXPECT_EQ(tmp_.Read(name), content) << name;
    }
    // Removes every file of the folder.
    void Clear() {
        for (const std::string& name : tmp_.Names())
            ASSERT_EQ(unlink((tmp_ / name).c_str()), 0) << name;
        list_.DeleteAll();
    }
    Names ListNames() const {
        Names names;
        for (std::size_t i = 0; i < list_.Count(); ++i)
            names.emplace_back(list_.Text(i, 0));
        return names;
    }

    TempDir tmp_;
    FileList list_;
    std::string cwd_;
};

TEST_F(RunTest, RenamesSelectedRowsInListOrderAndRebuildsTheList) {
    Files({"sea.jpg", "archive.tar.gz", "README", ".profile", "Beach.JPG", "keep.txt"});
    // Selected bottom row first: the list order decides the numbers.
    Select({"Beach.JPG", ".profile", "README", "archive.tar.gz", "sea.jpg"});
    const RunOutcome outcome = Run("photo");

    EXPECT_EQ(outcome.ending, RunEnding::Completed);
    EXPECT_EQ(outcome.Count(RowAction::Move), 5u);
    EXPECT_EQ(tmp_.Names(), (Names{"keep.txt", "photo0001.jpg", "photo0002.gz", "photo0003",
                                   "photo0004.profile", "photo0005.JPG"}));
    ExpectFile("photo0001.jpg", "sea.jpg");
    ExpectFile("photo0005.JPG", "Beach.JPG");
    // Rebuilt: the new names with their own sizes and dates, nothing selected.
    EXPECT_EQ(list_.Count(), 6u);
    for (std::size_t i = 0; i < list_.Count(); ++i) {
        EXPECT_FALSE(list_.IsSelected(i));
        const std::string name(list_.Text(i, 0));
        EXPECT_EQ(list_.Text(i, 1), std::to_string(tmp_.Read(name).size())) << name;
        EXPECT_EQ(list_.Text(i, 2).size(), 17u);
    }
}

TEST_F(RunTest, NothingSelectedOnlyRebuildsTheList) {
    Files({"a.jpg"});
    tmp_.MakeFile("new.jpg");
    const RunOutcome outcome = Run("photo");
    EXPECT_EQ(outcome.ending, RunEnding::Completed);
    EXPECT_TRUE(outcome.rows.empty());
    EXPECT_EQ(list_.Count(), 2u);
}

TEST_F(RunTest, ATakenTargetFailsAndItsNumberStaysUnused) {
    Files({"a.jpg", "b.jpg", "photo0001.jpg"});
    Select({"a.jpg", "b.jpg"});
    const RunOutcome outcome = Run("photo");

    EXPECT_EQ(outcome.ending, RunEnding::Completed);
    ASSERT_EQ(outcome.rows.size(), 2u);
    EXPECT_EQ(outcome.rows[0].action, RowAction::Fail);
    EXPECT_EQ(outcome.rows[0].error, EEXIST);
    EXPECT_EQ(outcome.rows[1].action, RowAction::Move);
    EXPECT_EQ(outcome.rows[1].newName, "photo0002.jpg");
    ExpectFile("a.jpg", "a.jpg");
    ExpectFile("photo0001.jpg", "photo0001.jpg");  // never replaced
    ExpectFile("photo0002.jpg", "b.jpg");
}

TEST_F(RunTest, AVanishedFileOrAFolderIsPassedOverAndTheNextTakesItsNumber) {
    Files({"a.jpg", "b.jpg", "c.jpg"});
    Select({"a.jpg", "b.jpg", "c.jpg"});
    ASSERT_EQ(unlink((tmp_ / "a.jpg").c_str()), 0);
    tmp_.MakeDir("b.jpg.tmp");
    ASSERT_EQ(rename((tmp_ / "b.jpg").c_str(), (tmp_ / "x").c_str()), 0);
    ASSERT_EQ(rename((tmp_ / "b.jpg.tmp").c_str(), (tmp_ / "b.jpg").c_str()), 0);  // now a folder

    const RunOutcome outcome = Run("p");
    ASSERT_EQ(outcome.rows.size(), 3u);
    EXPECT_EQ(outcome.rows[0].action, RowAction::Skip);
    EXPECT_EQ(outcome.rows[0].error, ENOENT);
    EXPECT_EQ(outcome.rows[1].action, RowAction::Skip);
    EXPECT_EQ(outcome.rows[1].error, EISDIR);
    EXPECT_EQ(outcome.rows[2].newName, "p0001.jpg");
    ExpectFile("p0001.jpg", "c.jpg");
}

TEST_F(RunTest, AFileThatKeepsItsNameStopsTheRunBeforeItMoves) {
    Files({"a.jpg", "photo0002.jpg", "c.jpg"});
    Select({"a.jpg", "photo0002.jpg", "c.jpg"});
    const RunOutcome outcome = Run("photo");

    EXPECT_EQ(outcome.ending, RunEnding::StoppedAtSameName);
    ASSERT_TRUE(outcome.stop.has_value());
    EXPECT_EQ(outcome.rows[*outcome.stop].oldName, "photo0002.jpg");
    EXPECT_EQ(outcome.rows.size(), 2u);  // rows below the stop are not looked at
    ExpectFile("photo0001.jpg", "a.jpg");
    ExpectFile("c.jpg", "c.jpg");
    // The list keeps its old rows and their selection.
    EXPECT_EQ(ListNames(), (Names{"a.jpg", "photo0002.jpg", "c.jpg"}));
    for (std::size_t i = 0; i < list_.Count(); ++i)
        EXPECT_TRUE(list_.IsSelected(i));

    // Executing again: the moved row no longer matches and is skipped;
    // numbering restarts at 1 with the first row that does. Its target is
    // now taken by the file moved before, so it fails; c.jpg would take 2,
    // still held by that file: it fails too, and nothing is lost.
    const RunOutcome again = Run("photo");
    EXPECT_EQ(again.ending, RunEnding::Completed);
    ASSERT_EQ(again.rows.size(), 3u);
    EXPECT_EQ(again.rows[0].action, RowAction::Skip);
    EXPECT_EQ(again.rows[1].number, 1);
    EXPECT_EQ(again.rows[1].action, RowAction::Fail);
    EXPECT_EQ(again.rows[1].error, EEXIST);
    EXPECT_EQ(again.rows[2].action, RowAction::Fail);
    ExpectFile("photo0001.jpg", "a.jpg");
    ExpectFile("photo0002.jpg", "photo0002.jpg");
    ExpectFile("c.jpg", "c.jpg");
}

TEST_F(RunTest, StopAtTheFirstRowMovesNothing) {
    Files({"photo0001.jpg", "b.jpg"});
    Select({"photo0001.jpg", "b.jpg"});
    const RunOutcome outcome = Run("photo");
    EXPECT_EQ(outcome.ending, RunEnding::StoppedAtSameName);
    EXPECT_EQ(tmp_.Names(), (Names{"b.jpg", "photo0001.jpg"}));
}

TEST_F(RunTest, TwoFilesWantingEachOthersNamesBothFailAndLoseNothing) {
    Files({"photo0002.jpg", "photo0001.jpg"});
    Select({"photo0002.jpg", "photo0001.jpg"});
    const RunOutcome outcome = Run("photo");
    EXPECT_EQ(outcome.ending, RunEnding::Completed);
    EXPECT_EQ(outcome.Count(RowAction::Fail), 2u);
    ExpectFile("photo0001.jpg", "photo0001.jpg");
    ExpectFile("photo0002.jpg", "photo0002.jpg");
}

TEST_F(RunTest, AChainRenamesFilesMovedEarlierInTheSameRun) {
    // c.jpg wants photo0001.jpg, which is taken; photo0001.jpg itself moves
    // on to photo0002.jpg; the preview must follow the same sequence.
    Files({"c.jpg", "photo0001.jpg", "x.jpg"});
    Select({"c.jpg", "photo0001.jpg", "x.jpg"});
    const RunOutcome outcome = Run("photo");
    ASSERT_EQ(outcome.rows.size(), 3u);
    EXPECT_EQ(outcome.rows[0].action, RowAction::Fail);  // c -> 0001 taken
    EXPECT_EQ(outcome.rows[1].action, RowAction::Move);  // 0001 -> 0002
    EXPECT_EQ(outcome.rows[2].action, RowAction::Move);  // x -> 0003
    ExpectFile("photo0002.jpg", "photo0001.jpg");
    ExpectFile("photo0003.jpg", "x.jpg");
    ExpectFile("c.jpg", "c.jpg");
}

// A slash would take files out of their folder; a NUL cannot be in a name,
// a newline breaks every list of names: each is refused, for its reason.
TEST_F(RunTest, AnAddedNameThatCannotBeANameIsRefusedBeforeAnythingMoves) {
    Files({"a.jpg", "b.jpg"});
    tmp_.MakeDir("sub");
    Select({"a.jpg", "b.jpg"});
    const struct {
        std::string added;
        AddedNameRefusal refusal;
    } cases[] = {
        {"sub/x", AddedNameRefusal::Slash},
        {"../x", AddedNameRefusal::Slash},
        {"/tmp/x", AddedNameRefusal::Slash},
        {std::string("a\0b", 3), AddedNameRefusal::NulOrNewline},
        {"a\nb", AddedNameRefusal::NulOrNewline},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RefusalOfAddedName(c.added), c.refusal) << c.added;
        const RunOutcome outcome = Run(c.added);
        EXPECT_EQ(outcome.ending, RunEnding::AddedNameRefused) << c.added;
        EXPECT_TRUE(outcome.rows.empty());
    }
    for (const std::string added : {"photo", "a\tb", "写真 ", "-x"})
        EXPECT_EQ(RefusalOfAddedName(added), AddedNameRefusal::None) << added;
    EXPECT_EQ(tmp_.Names(), (Names{"a.jpg", "b.jpg", "sub"}));
    EXPECT_TRUE(list_.IsSelected(0));
}

TEST_F(RunTest, AFolderThatCannotBeEnteredChangesNothing) {
    Files({"a.jpg"});
    Select({"a.jpg"});
    const std::string folder = tmp_ / "gone";
    for (const bool execute : {true, false}) {
        const JobOutcome outcome = korimba::testing::RunJobInFolder(list_, folder, "p", 4, execute);
        EXPECT_EQ(outcome.ending, JobEnding::FolderNotOpened) << execute;
        ASSERT_TRUE(outcome.error.has_value());
        EXPECT_EQ(outcome.error->code(), ENOENT);
    }
    EXPECT_EQ(list_.Count(), 1u);
    EXPECT_TRUE(list_.IsSelected(0));
}

TEST_F(RunTest, ReadOnlyFolderFailsEveryMoveWithItsReason) {
    Files({"a.jpg", "b.jpg"});
    Select({"a.jpg", "b.jpg"});
    // Root writes into read-only folders: the run goes to a child that is not root.
    const auto failure = korimba::testing::RunInChild(
        [&]() -> std::string {
            if (chmod(tmp_.path().c_str(), 0555) != 0)
                return "chmod failed";
            const RunOutcome preview =
                korimba::testing::PreviewInFolder(list_, tmp_.path(), "p", 4);
            const RunOutcome outcome = korimba::testing::RunInFolder(list_, tmp_.path(), "p", 4);
            chmod(tmp_.path().c_str(), 0755);
            if (outcome.Count(RowAction::Fail) != 2)
                return "not every move failed";
            if (outcome.rows[0].error != EACCES)
                return "the reason is not EACCES";
            if (outcome.rows[1].number != 2)
                return "a failed move must use up its number";
            if (preview.Count(RowAction::Fail) != 2 || preview.rows[0].error != EACCES) {
                return "the preview did not foresee the failures";
            }
            return "";
        },
        korimba::testing::Privileges::DropRoot, tmp_.path());
    if (!failure)
        GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_EQ(*failure, "");
    EXPECT_EQ(tmp_.Names(), (Names{"a.jpg", "b.jpg"}));
}

// What korimba-cli does: one listing gives the rows and the view, previewed
// then carried out. The preview must foresee each refusal.
RunOutcome ListPreviewAndRun(const std::string& folder, const std::string& stateFolder) {
    const platform::Directory dir = platform::Directory::Open(folder).value();
    FileList list;
    FolderSnapshot snapshot;
    (void)ListFolder(list, dir, {SortDirection::Ascending, &snapshot});
    for (std::size_t i = 0; i < list.Count(); ++i)
        list.SetSelected(i, true);
    const RowSelection rows = SelectedRows(list);
    const RunOutcome preview = PreviewRun(rows, dir, snapshot, Naming{"p", 4});
    RunJournal journal(dir, nullptr, stateFolder);
    RunOutcome run = ExecuteRun(rows, dir, std::move(snapshot), Naming{"p", 4}, journal);
    if (preview.rows.size() != run.rows.size())
        ADD_FAILURE() << "the preview dealt with another number of rows";
    for (std::size_t i = 0; i < std::min(preview.rows.size(), run.rows.size()); ++i) {
        if (preview.rows[i].action != run.rows[i].action ||
            preview.rows[i].error != run.rows[i].error)
            ADD_FAILURE() << "the preview did not foresee " << run.rows[i].oldName;
    }
    return run;
}

// The file system refuses to rename an immutable or append-only file, and,
// in a folder with the sticky bit, another user's file: the listing sees
// what it can of that, so that a preview that passes is a run that passes.
TEST_F(RunTest, ThePreviewForeseesFilesTheFolderWillNotLetGo) {
    TempDir state;
    Files({"a.jpg", "b.jpg", "c.jpg"});
    const std::string locked = tmp_ / "b.jpg";
    if (std::system(("chattr +i '" + locked + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "chattr +i refused here (not root, or no attributes on this file system)";
    const RunOutcome run = ListPreviewAndRun(tmp_.path(), state.path());
    EXPECT_EQ(std::system(("chattr -i '" + locked + "'").c_str()), 0);
    ASSERT_EQ(run.rows.size(), 3u);
    EXPECT_EQ(run.rows[1].action, RowAction::Fail);
    EXPECT_EQ(run.rows[1].error, EPERM);
    EXPECT_EQ(tmp_.Names(), (Names{"b.jpg", "p0001.jpg", "p0003.jpg"}));

    // Root's files in a folder open to all, with the sticky bit, run by
    // another user.
    TempDir sticky;
    for (const char* name : {"x.jpg", "y.jpg"})
        sticky.MakeFile(name, name);
    ASSERT_EQ(chmod(sticky.path().c_str(), 01777), 0);
    const auto failure = korimba::testing::RunInChild(
        [&]() -> std::string {
            const RunOutcome outcome = ListPreviewAndRun(sticky.path(), "");
            if (outcome.Count(RowAction::Fail) != 2 || outcome.rows[0].error != EPERM)
                return "the sticky folder let another user's files go";
            return "";
        },
        korimba::testing::Privileges::DropRoot);
    if (!failure)
        GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_EQ(*failure, "");
    EXPECT_EQ(sticky.Names(), (Names{"x.jpg", "y.jpg"}));
}

TEST_F(RunTest, SimulatedReadOnlyFolderRefusesEveryMove) {
    SimulatedFolderView view(
        FolderSnapshot({{"a.jpg", EntryKind::File}, {"b.jpg", EntryKind::File}}), false);
    const RunOutcome outcome = WalkRun(view, {{0, "a.jpg"}, {1, "b.jpg"}}, Naming{"p", 4});
    EXPECT_EQ(outcome.Count(RowAction::Fail), 2u);
    EXPECT_EQ(outcome.rows[1].error, EACCES);
    EXPECT_EQ(outcome.rows[1].number, 2);
}

TEST_F(RunTest, NamesOfEveryKindRenameByTheirBytes) {
    const std::string sjis = "\x83\x5C\x82\xA0.jpg";  // not valid UTF-8
    const std::string longest(251, 'n');
    Files({sjis, longest + ".jpg", "P0001.JPG"});
    Select({sjis, longest + ".jpg", "P0001.JPG"});
    const RunOutcome outcome = Run("p");
    EXPECT_EQ(outcome.ending, RunEnding::Completed);
    ExpectFile("p0001.jpg", sjis);
    ExpectFile("p0002.jpg", longest + ".jpg");
    // Differs from its target only in case: no stop, the case changes.
    EXPECT_EQ(outcome.rows[2].action, RowAction::Move);
    ExpectFile("p0003.JPG", "P0001.JPG");
}

TEST_F(RunTest, ANameTooLongFailsAndTheRunGoesOn) {
    Files({"a.jpg", "b"});
    Select({"a.jpg", "b"});
    const RunOutcome outcome = Run(std::string(250, 'x'));
    ASSERT_EQ(outcome.rows.size(), 2u);
    EXPECT_EQ(outcome.rows[0].action, RowAction::Fail);
    EXPECT_EQ(outcome.rows[0].error, ENAMETOOLONG);
    EXPECT_EQ(outcome.rows[1].action, RowAction::Move);  // x*250 + 0002: 254 bytes
    ExpectFile(std::string(250, 'x') + "0002", "b");
}

TEST_F(RunTest, OneDigitNumbersGrowPastNine) {
    Names names;
    for (char c = 'a'; c <= 'l'; ++c)
        names.push_back(std::string(1, c) + ".txt");
    Files(names);
    Select(names);
    Run("", 1);
    EXPECT_EQ(tmp_.Read("1.txt"), "a.txt");
    EXPECT_EQ(tmp_.Read("9.txt"), "i.txt");
    EXPECT_EQ(tmp_.Read("12.txt"), "l.txt");
}

TEST_F(RunTest, TwoCompleteRunsInARowSecondOnlyRebuilds) {
    Files({"a.jpg", "b.jpg"});
    Select({"a.jpg", "b.jpg"});
    EXPECT_EQ(Run("p").ending, RunEnding::Completed);
    EXPECT_EQ(Run("p").rows.size(), 0u);  // nothing selected after the rebuild
    // Selected again in the same order: the first already has its name.
    ShowInOrder({"p0001.jpg", "p0002.jpg"});
    Select({"p0001.jpg", "p0002.jpg"});
    EXPECT_EQ(Run("p").ending, RunEnding::StoppedAtSameName);
}

TEST_F(RunTest, ALinkIsRenamedNotItsTarget) {
    Files({"target.txt"});
    ASSERT_EQ(symlink("target.txt", (tmp_ / "link.txt").c_str()), 0);
    ASSERT_EQ(korimba::testing::ListPath(list_, tmp_.path(), SortDirection::Ascending), 0);
    Select({"link.txt"});
    Run("p");
    ExpectFile("target.txt", "target.txt");
    struct stat st;
    ASSERT_EQ(lstat((tmp_ / "p0001.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(RunTest, ObserverSeesEveryMoveInOrder) {
    struct Recorder : MoveObserver {
        Names seen;
        void BeforeMove(const std::string& from, const std::string& to, const KnownFile*) override {
            seen.push_back("before " + from + ">" + to);
        }
        void AfterMove(const std::string& from, const std::string&, int error) override {
            seen.push_back("after " + from + " " + std::to_string(error));
        }
    } recorder;
    Files({"a.jpg", "b.jpg", "p0001.jpg"});
    Select({"a.jpg", "b.jpg"});
    korimba::testing::RunInFolder(list_, tmp_.path(), "p", 4, &recorder);
    EXPECT_EQ(recorder.seen,
              (Names{"before a.jpg>p0001.jpg", "after a.jpg " + std::to_string(EEXIST),
                     "before b.jpg>p0002.jpg", "after b.jpg 0"}));
}

// Asks the run to stop while its `stopAt`-th move (from 1) is in progress.
struct StopDuringMove : MoveObserver {
    StopDuringMove(RunControl& control, int stopAt) : control(control), stopAt(stopAt) {}
    void BeforeMove(const std::string&, const std::string&, const KnownFile*) override {
        if (++moves == stopAt)
            control.RequestStop();
    }
    void AfterMove(const std::string&, const std::string&, int) override {}
    RunControl& control;
    int stopAt;
    int moves = 0;
};

TEST_F(RunTest, AStopEndsTheRunAfterTheMoveInProgressAndTheListIsRebuilt) {
    const struct {
        int stopAt;  // 0: before the run begins
        std::size_t rowsDealtWith;
        RunEnding ending;
        Names after;
    } cases[] = {
        {0, 0, RunEnding::Cancelled, {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "keep.txt"}},
        {1, 1, RunEnding::Cancelled, {"b.jpg", "c.jpg", "d.jpg", "keep.txt", "p0001.jpg"}},
        {2, 2, RunEnding::Cancelled, {"c.jpg", "d.jpg", "keep.txt", "p0001.jpg", "p0002.jpg"}},
        // The vanished row before the third move was dealt with too.
        {3, 4, RunEnding::Cancelled, {"d.jpg", "keep.txt", "p0001.jpg", "p0002.jpg", "p0003.jpg"}},
        // A stop during the last move comes too late to matter.
        {4,
         5,
         RunEnding::Completed,
         {"keep.txt", "p0001.jpg", "p0002.jpg", "p0003.jpg", "p0004.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("stop at move " + std::to_string(c.stopAt));
        Clear();
        Files({"a.jpg", "b.jpg", "gone.jpg", "c.jpg", "d.jpg", "keep.txt"});
        Select({"a.jpg", "b.jpg", "gone.jpg", "c.jpg", "d.jpg"});
        ASSERT_EQ(unlink((tmp_ / "gone.jpg").c_str()), 0);

        RunControl control;
        if (c.stopAt == 0)
            control.RequestStop();
        StopDuringMove stopper(control, c.stopAt);
        const RunOutcome outcome =
            korimba::testing::RunInFolder(list_, tmp_.path(), "p", 4, &stopper, &control);

        EXPECT_EQ(outcome.ending, c.ending);
        EXPECT_EQ(outcome.rows.size(), c.rowsDealtWith);
        EXPECT_EQ(tmp_.Names(), c.after);
        // Rebuilt as after a complete run: what the folder holds, nothing
        // selected.
        Names listed = ListNames();
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, c.after);
        for (std::size_t i = 0; i < list_.Count(); ++i)
            EXPECT_FALSE(list_.IsSelected(i));
    }
}

TEST_F(RunTest, ProgressNamesEachRowBeforeItIsDealtWith) {
    struct Watch : MoveObserver {
        explicit Watch(RunControl& control) : control(control) {}
        void BeforeMove(const std::string& from, const std::string&, const KnownFile*) override {
            const RunControl::Progress p = control.Read();
            seen.push_back(std::to_string(p.done) + "/" + std::to_string(p.total) + " " +
                           p.current + (p.current == from ? "" : " (not the moving file)"));
        }
        void AfterMove(const std::string&, const std::string&, int) override {}
        RunControl& control;
        Names seen;
    };
    Files({"a.jpg", "gone.jpg", "b.jpg", "p0002.jpg"});
    Select({"a.jpg", "gone.jpg", "b.jpg"});
    ASSERT_EQ(unlink((tmp_ / "gone.jpg").c_str()), 0);
    RunControl control;
    Watch watch(control);
    const RunOutcome outcome =
        korimba::testing::RunInFolder(list_, tmp_.path(), "p", 4, &watch, &control);
    EXPECT_EQ(outcome.ending, RunEnding::Completed);
    // The skipped row counts as dealt with.
    EXPECT_EQ(watch.seen, (Names{"0/3 a.jpg", "2/3 b.jpg"}));
    const RunControl::Progress last = control.Read();
    EXPECT_EQ(last.done, 3u);
    EXPECT_EQ(last.total, 3u);
}

TEST_F(RunTest, ARunFollowedByAControlDecidesEveryRowAsWithout) {
    // The same folder twice: once without a control, once with one that
    // is read all along; the decisions and the folder afterwards agree.
    const Names names = {"a.jpg", "p0001.jpg", "b.txt", "p0003.txt", "c"};
    Files(names);
    Select(names);
    const RunOutcome without = korimba::testing::RunInFolder(list_, tmp_.path(), "p", 4);
    const Names folderWithout = tmp_.Names();
    Clear();
    Files(names);
    Select(names);
    RunControl control;
    struct Reader : MoveObserver {
        explicit Reader(RunControl& c) : c(c) {}
        void BeforeMove(const std::string&, const std::string&, const KnownFile*) override {
            c.Read();
        }
        void AfterMove(const std::string&, const std::string&, int) override { c.Read(); }
        RunControl& c;
    } reader(control);
    const RunOutcome with =
        korimba::testing::RunInFolder(list_, tmp_.path(), "p", 4, &reader, &control);
    ExpectSameDecisions(without, with);
    EXPECT_EQ(tmp_.Names(), folderWithout);
}

TEST_F(RunTest, TwoLinksDifferingInCaseAreTwoNamesInPreviewAndRun) {
    // Two hard links Photo0001.jpg and photo0001.jpg: on a folder that heeds
    // case the second name is taken, whatever inode it leads to.
    Files({"Photo0001.jpg"});
    ASSERT_EQ(link((tmp_ / "Photo0001.jpg").c_str(), (tmp_ / "photo0001.jpg").c_str()), 0);
    ASSERT_EQ(korimba::testing::ListPath(list_, tmp_.path(), SortDirection::Ascending), 0);
    ShowInOrder({"Photo0001.jpg", "photo0001.jpg"});
    Select({"Photo0001.jpg"});
    const RunOutcome outcome = Run("photo");
    ASSERT_EQ(outcome.rows.size(), 1u);
    EXPECT_EQ(outcome.rows[0].action, RowAction::Fail);
    EXPECT_EQ(outcome.rows[0].error, EEXIST);
    EXPECT_EQ(tmp_.Names(), (Names{"Photo0001.jpg", "photo0001.jpg"}));
}

TEST_F(RunTest, TheRebuildShowsEachFileItsOwnSizeAndDate) {
    // The second row's file vanishes; the first row is renamed onto its name,
    // and the run then moves that file on under the second row's name.
    tmp_.MakeFile("x.jpg", "xxxxxxx", 1000000000);
    tmp_.MakeFile("photo0001.jpg", "v", 1200000000);
    ASSERT_EQ(korimba::testing::ListPath(list_, tmp_.path(), SortDirection::Ascending), 0);
    ShowInOrder({"x.jpg", "photo0001.jpg"});
    Select({"x.jpg", "photo0001.jpg"});
    ASSERT_EQ(unlink((tmp_ / "photo0001.jpg").c_str()), 0);
    const RunOutcome outcome = Run("photo");
    ASSERT_EQ(outcome.Count(RowAction::Move), 2u);
    EXPECT_EQ(tmp_.Names(), (Names{"photo0002.jpg"}));
    ASSERT_EQ(list_.Count(), 1u);
    EXPECT_EQ(list_.Text(0, 0), "photo0002.jpg");
    EXPECT_EQ(list_.Text(0, 1), "7");  // x.jpg's size, not the vanished file's
    platform::Directory::Status status;
    {
        const platform::Directory dir = platform::Directory::Open(tmp_.path()).value();
        status = dir.StatusOf("photo0002.jpg").value();
    }
    EXPECT_EQ(list_.Text(0, 2), DateText(CreatedFromBirthTime(status.birthTime)));
}

// A folder that ignores case, as the preview sees it: a target equal to an
// existing name ignoring case is taken; a case change of a file's own name
// is a move.
TEST_F(RunTest, SimulatedFolderThatIgnoresCaseComparesFoldedNames) {
    FolderSnapshot snapshot({{"IMG_1.jpg", EntryKind::File},
                             {"Été.jpg", EntryKind::File},
                             {"PHOTO0002.JPG", EntryKind::File},
                             {"\xEF\xBC\xB0"
                              "0003.jpg",
                              EntryKind::File},  // full-width Ｐ
                             {"p0004.jpg", EntryKind::File}});
    snapshot.SetIgnoresCase(true);
    SimulatedFolderView view(std::move(snapshot), true);
    const RunOutcome outcome = WalkRun(view, {{0, "IMG_1.jpg"}, {1, "Été.jpg"}, {2, "p0004.jpg"}},
                                       Naming{"\xEF\xBD\x90", 4});
    ASSERT_EQ(outcome.rows.size(), 3u);
    EXPECT_EQ(outcome.rows[0].action, RowAction::Move);  // ｐ0001.jpg is free
    EXPECT_EQ(outcome.rows[1].action, RowAction::Move);  // ｐ0002.jpg: PHOTO0002 is another name
    EXPECT_EQ(outcome.rows[2].action, RowAction::Fail);  // ｐ0003.jpg: Ｐ0003.jpg ignoring case
    EXPECT_EQ(outcome.rows[2].error, EEXIST);

    FolderSnapshot own({{"P0001.JPG", EntryKind::File}, {"q.jpg", EntryKind::File}});
    own.SetIgnoresCase(true);
    SimulatedFolderView ownView(std::move(own), true);
    const RunOutcome caseOnly = WalkRun(ownView, {{0, "P0001.JPG"}, {1, "q.jpg"}}, Naming{"p", 4});
    EXPECT_EQ(caseOnly.rows[0].action, RowAction::Move);  // only its case changes
    EXPECT_EQ(caseOnly.rows[1].action, RowAction::Move);
    EXPECT_EQ(caseOnly.rows[1].newName, "p0002.jpg");
}

TEST_F(RunTest, ACaseOnlyChangeMeetingAnotherSpellingFailsInAFolderThatIgnoresCase) {
    FolderSnapshot snapshot(
        {{"P0001.JPG", EntryKind::File}, {"p0001.JPG", EntryKind::File}});  // a stale twin
    snapshot.SetIgnoresCase(true);
    SimulatedFolderView view(std::move(snapshot), true);
    const RunOutcome outcome = WalkRun(view, {{0, "P0001.JPG"}}, Naming{"p", 4});
    EXPECT_EQ(outcome.rows[0].action, RowAction::Fail);
    EXPECT_EQ(outcome.rows[0].error, EEXIST);
}

TEST_F(RunTest, EveryWayOfMovingGivesTheSameRun) {
    // The folder refuses renameat2's flag, then links too: the run still
    // renames every file, never replaces one, and agrees with its preview.
    for (const bool refuseLinks : {false, true}) {
        SCOPED_TRACE(refuseLinks ? "no links" : "no flag");
        TempDir tmp;
        for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "p0002.jpg"})
            tmp.MakeFile(n, n);
        FileList list;
        ASSERT_EQ(korimba::testing::ListPath(list, tmp.path(), SortDirection::Ascending), 0);
        korimba::testing::PutInOrder(list, {"a.jpg", "b.jpg", "c.jpg", "p0002.jpg"});
        for (std::size_t i = 0; i < 3; ++i)
            list.SetSelected(i, true);
        platform::SetFaultHookForTesting([refuseLinks](platform::FaultPoint point) {
            if (point == platform::FaultPoint::RenameNoReplace)
                return EINVAL;
            if (point == platform::FaultPoint::Link && refuseLinks)
                return EPERM;
            return 0;
        });
        const RunOutcome preview = korimba::testing::PreviewInFolder(list, tmp.path(), "p", 4);
        const RunOutcome outcome = korimba::testing::RunInFolder(list, tmp.path(), "p", 4);
        platform::SetFaultHookForTesting(nullptr);
        ExpectSameDecisions(preview, outcome);
        EXPECT_EQ(outcome.Count(RowAction::Move), 2u);
        EXPECT_EQ(tmp.Names(), (Names{"b.jpg", "p0001.jpg", "p0002.jpg", "p0003.jpg"}));
        EXPECT_EQ(tmp.Read("p0002.jpg"), "p0002.jpg");
        EXPECT_EQ(tmp.Read("p0003.jpg"), "c.jpg");
    }
}

}  // namespace
}  // namespace korimba
