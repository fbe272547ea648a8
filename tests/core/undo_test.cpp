#include "core/undo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/control_ids.h"
#include "core/listing.h"
#include "core/ordering.h"
#include "tests/core/list_order.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scoped_fault_hook.h"
#include "tests/support/temp_dir.h"

namespace korimba {
namespace {

using korimba::testing::ScopedEnv;
using korimba::testing::TempDir;
using Names = std::vector<std::string>;

// Names that a careless format would get wrong.
const Names kAwkwardNames = {
    "plain.jpg", "with space.jpg",      "new\nline", "\n",
    "12 34",     "m 3 abc 3 def",       "= 0",       std::string("\xff\xfe\x83\x5c", 4),
    "tab\there", std::string(255, 'n'),
};

TEST(RunRecordTest, RoundTripsNamesOfAnyBytes) {
    RunRecord record{"/home/user/odd\nfolder name", 1700000000, {}};
    for (std::size_t i = 0; i < kAwkwardNames.size(); ++i) {
        const std::optional<int> result =
            i % 3 == 0 ? std::optional<int>(0) : (i % 3 == 1 ? std::optional<int>(EEXIST) : 0);
        record.moves.push_back(
            {kAwkwardNames[i], kAwkwardNames[(i + 1) % kAwkwardNames.size()], result});
    }
    record.moves.push_back({"last", "unfinished", std::nullopt});

    const std::optional<RunRecord> back = ParseRunRecord(FormatRunRecord(record));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->folder, record.folder);
    EXPECT_EQ(back->time, record.time);
    EXPECT_EQ(back->moves, record.moves);
}

// A run killed while writing leaves its record cut anywhere, followed by the
// zeros of space reserved but not yet written. Whatever the cut, the record
// reads as the moves written in full before it, each exact.
TEST(RunRecordTest, ACutRecordReadsAsTheMovesWrittenBeforeTheCut) {
    RunRecord record{"/f", 1, {}};
    for (const std::string& name : kAwkwardNames)
        record.moves.push_back({name, name + ".x", 0});
    const std::string full = FormatRunRecord(record);
    const std::size_t header = FormatRunRecord({"/f", 1, {}}).size();

    for (std::size_t cut = header; cut <= full.size(); ++cut) {
        std::string bytes = full.substr(0, cut) + std::string(64, '\0');
        const std::optional<RunRecord> read = ParseRunRecord(bytes);
        ASSERT_TRUE(read.has_value()) << cut;
        ASSERT_LE(read->moves.size(), record.moves.size());
        for (std::size_t i = 0; i < read->moves.size(); ++i) {
            EXPECT_EQ(read->moves[i].from, record.moves[i].from) << cut;
            EXPECT_EQ(read->moves[i].to, record.moves[i].to) << cut;
            // The last move may have lost its result to the cut, no other.
            if (i + 1 < read->moves.size()) {
                EXPECT_EQ(read->moves[i].result, std::optional<int>(0)) << cut;
            }
        }
    }
}

// A copy into the record can be cut in its middle rather than at its end: the
// unwritten bytes are still zeros, and no name holds one.
TEST(RunRecordTest, ARecordWithZerosInsideALineEndsBeforeThatLine) {
    const RunRecord record{"/f", 1, {{"a.jpg", "p1.jpg", 0}, {"bbbbbbbb.jpg", "p2.jpg", 0}}};
    std::string bytes = FormatRunRecord(record);
    const std::size_t second = bytes.find("bbbb");
    bytes[second + 2] = '\0';
    const std::optional<RunRecord> read = ParseRunRecord(bytes);
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->moves.size(), 1u);
    EXPECT_EQ(read->moves[0].to, "p1.jpg");
}

TEST(RunRecordTest, BytesThatAreNoRecordAreRefused) {
    for (const std::string& bytes :
         {std::string(), std::string("hello\n"), std::string("korimba-undo 2\n"),
          std::string("korimba-undo 1\nfolder 5 /f\ntime 1\n"), std::string(16, '\0')}) {
        EXPECT_FALSE(ParseRunRecord(bytes).has_value()) << bytes;
    }
}

TEST(RunRecordTest, EachFolderHasItsOwnRecordFile) {
    EXPECT_NE(RunRecordPath("/s", "/a"), RunRecordPath("/s", "/b"));
    EXPECT_EQ(RunRecordPath("/s", "/a"), RunRecordPath("/s", "/a"));
    EXPECT_EQ(RunRecordPath("/s", "/a").rfind("/s/", 0), 0u);
}

TEST(UndoStateFolderTest, FollowsTheXdgRules) {
    const char* savedState = std::getenv("XDG_STATE_HOME");
    const std::string saved = savedState ? savedState : "";
    const char* home = std::getenv("HOME");
    setenv("XDG_STATE_HOME", "/x/state", 1);
    EXPECT_EQ(UndoStateFolder(), "/x/state/korimba");
    setenv("XDG_STATE_HOME", "relative/state", 1);  // not absolute: ignored
    if (home) {
        EXPECT_EQ(UndoStateFolder(), std::string(home) + "/.local/state/korimba");
    }
    unsetenv("XDG_STATE_HOME");
    if (home) {
        EXPECT_EQ(UndoStateFolder(), std::string(home) + "/.local/state/korimba");
    }
    if (savedState)
        setenv("XDG_STATE_HOME", saved.c_str(), 1);
}

// A folder of files (content = own name) and a state folder of its own, so
// that the records the runs write can be looked at.
class UndoTest : public ::testing::Test {
  protected:
    void SetUp() override { sortDirection = IDC_ASCENDING; }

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
        ASSERT_EQ(RefreshFileList(list_, tmp_.path()), 0);
        korimba::testing::PutInOrder(list_, names);
        for (std::size_t i = 0; i < list_.Count(); ++i) {
            list_.SetSelected(i, korimba::testing::RankIn(names, list_.Text(i, 0)) <
                                     static_cast<int>(names.size()));
        }
    }
    RunOutcome Run(const std::string& added, MoveObserver* observer = nullptr) {
        return RenumberSelectedFiles(list_, tmp_.path(), added, 4, observer);
    }
    // The undo previewed, then executed: the preview must foresee each step.
    UndoOutcome Undo() {
        const Names before = tmp_.Names();
        const UndoOutcome plan = PlanUndo(tmp_.path());
        EXPECT_EQ(tmp_.Names(), before) << "the preview changed the folder";
        UndoOutcome done = UndoLastRun(tmp_.path(), true);
        EXPECT_EQ(plan.ending, done.ending);
        EXPECT_EQ(plan.steps.size(), done.steps.size());
        for (std::size_t i = 0; i < std::min(plan.steps.size(), done.steps.size()); ++i) {
            EXPECT_EQ(plan.steps[i].name, done.steps[i].name);
            EXPECT_EQ(plan.steps[i].action, done.steps[i].action) << done.steps[i].name;
            EXPECT_EQ(plan.steps[i].error, done.steps[i].error);
        }
        return done;
    }
    std::optional<RunRecord> Record() const {
        const std::string path = RunRecordPath(StateFolder(), tmp_.path());
        std::string bytes;
        FILE* f = fopen(path.c_str(), "rb");
        if (!f)
            return std::nullopt;
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        fclose(f);
        return ParseRunRecord(bytes);
    }
    void ExpectFile(const std::string& name, const std::string& content) {
        EXPECT_EQ(tmp_.Read(name), content) << name;
    }

    TempDir tmp_;
    TempDir state_;
    ScopedEnv stateHome_{"XDG_STATE_HOME", state_.path()};
    FileList list_;
};

TEST_F(UndoTest, EveryRunRecordsItsMovesInOrderOutsideTheFolder) {
    Files({"a.jpg", "b.jpg", "p0001.jpg"});
    const RunOutcome outcome = Run("p");  // a -> p0001 fails; b -> p0002; p0001 -> p0003
    EXPECT_EQ(outcome.undoRecordError, 0);

    const std::optional<RunRecord> record = Record();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->folder, tmp_.path());
    EXPECT_EQ(record->moves, (std::vector<RecordedMove>{{"a.jpg", "p0001.jpg", EEXIST},
                                                        {"b.jpg", "p0002.jpg", 0},
                                                        {"p0001.jpg", "p0003.jpg", 0}}));
    // Nothing but the renamed files in the folder.
    EXPECT_EQ(tmp_.Names(), (Names{"a.jpg", "p0002.jpg", "p0003.jpg"}));
}

TEST_F(UndoTest, TheCallersObserverStillSeesEveryMove) {
    struct Counter : MoveObserver {
        int before = 0, after = 0;
        void BeforeMove(const std::string&, const std::string&) override { ++before; }
        void AfterMove(const std::string&, const std::string&, int) override { ++after; }
    } counter;
    Files({"a.jpg", "b.jpg"});
    Run("p", &counter);
    EXPECT_EQ(counter.before, 2);
    EXPECT_EQ(counter.after, 2);
    ASSERT_TRUE(Record().has_value());
    EXPECT_EQ(Record()->moves.size(), 2u);
}

TEST_F(UndoTest, UndoAfterACompleteRunBringsEveryNameBackAndEndsTheRecord) {
    const Names names = {"sea.jpg", "new\nline.txt", std::string("\x83\x5c.jpg"), "README"};
    Files(names);
    ASSERT_EQ(Run("photo").Count(RowAction::Move), 4u);

    const UndoOutcome undo = Undo();
    EXPECT_EQ(undo.ending, UndoEnding::Done);
    EXPECT_EQ(undo.Count(UndoAction::MoveBack), 4u);
    EXPECT_EQ(undo.steps.front().oldName, "README");  // last move first
    for (const std::string& name : names)
        ExpectFile(name, name);
    EXPECT_FALSE(Record().has_value());

    // Nothing left to undo; and the undo itself is not undone.
    EXPECT_EQ(UndoLastRun(tmp_.path(), true).ending, UndoEnding::NothingToUndo);
    for (const std::string& name : names)
        ExpectFile(name, name);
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
        const UndoOutcome undo = UndoLastRun(tmp_.path(), true, StateFolder(), &control);
        EXPECT_EQ(undo.ending, UndoEnding::Cancelled);
        ASSERT_EQ(undo.steps.size(), 2u);
        EXPECT_EQ(undo.steps[0].oldName, "e.jpg");  // last move first
        EXPECT_EQ(undo.steps[1].oldName, "d.jpg");
    }
    EXPECT_EQ(tmp_.Names(), (Names{"d.jpg", "e.jpg", "p0001.jpg", "p0002.jpg", "p0003.jpg"}));
    const std::optional<RunRecord> rest = Record();
    ASSERT_TRUE(rest.has_value());
    EXPECT_EQ(rest->moves, (std::vector<RecordedMove>{{"a.jpg", "p0001.jpg", 0},
                                                      {"b.jpg", "p0002.jpg", 0},
                                                      {"c.jpg", "p0003.jpg", 0}}));

    // The next undo brings back the rest and ends the record.
    const UndoOutcome again = Undo();
    EXPECT_EQ(again.ending, UndoEnding::Done);
    EXPECT_EQ(again.Count(UndoAction::MoveBack), 3u);
    for (const std::string& name : names)
        ExpectFile(name, name);
    EXPECT_FALSE(Record().has_value());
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
    // The record keeps what is left to do.
    ASSERT_TRUE(Record().has_value());
    EXPECT_EQ(Record()->moves, (std::vector<RecordedMove>{{"a.jpg", "p0001.jpg", 0}}));

    ASSERT_EQ(rename((tmp_ / "a.jpg").c_str(), (tmp_ / "other.jpg").c_str()), 0);
    const UndoOutcome second = Undo();
    ASSERT_EQ(second.steps.size(), 1u);
    EXPECT_EQ(second.steps[0].action, UndoAction::MoveBack);
    ExpectFile("a.jpg", "a.jpg");
    EXPECT_FALSE(Record().has_value());
}

TEST_F(UndoTest, WhatHasGoneIsReportedAndTheRestComesBack) {
    Files({"a.jpg", "b.jpg", "c.jpg"});
    Run("p");
    ASSERT_EQ(unlink((tmp_ / "p0002.jpg").c_str()), 0);
    tmp_.MakeDir("p0003.jpg.tmp");
    ASSERT_EQ(rename((tmp_ / "p0003.jpg").c_str(), (tmp_ / "keep").c_str()), 0);
    ASSERT_EQ(rename((tmp_ / "p0003.jpg.tmp").c_str(), (tmp_ / "p0003.jpg").c_str()), 0);

    const UndoOutcome undo = Undo();
    ASSERT_EQ(undo.steps.size(), 3u);
    EXPECT_EQ(undo.steps[0].action, UndoAction::Gone);  // a folder has the name now
    EXPECT_EQ(undo.steps[0].error, EISDIR);
    EXPECT_EQ(undo.steps[1].action, UndoAction::Gone);
    EXPECT_EQ(undo.steps[1].error, ENOENT);
    EXPECT_EQ(undo.steps[2].action, UndoAction::MoveBack);
    ExpectFile("a.jpg", "a.jpg");
    EXPECT_FALSE(Record().has_value());  // nothing that a retry could change
}

TEST_F(UndoTest, ARunThatMovesNothingLeavesTheLastRunToUndo) {
    Files({"a.jpg", "b.jpg"});
    Run("p");
    const std::optional<RunRecord> before = Record();
    ASSERT_TRUE(before.has_value());

    // Stops at the first row: no move at all.
    Show({"p0001.jpg", "p0002.jpg"});
    EXPECT_EQ(Run("p").ending, RunEnding::StoppedAtSameName);
    // Every move fails: the targets are taken.
    tmp_.MakeFile("x.jpg");
    tmp_.MakeFile("q0001.jpg");
    Show({"x.jpg"});
    EXPECT_EQ(RenumberSelectedFiles(list_, tmp_.path(), "q", 4).Count(RowAction::Fail), 1u);

    ASSERT_TRUE(Record().has_value());
    EXPECT_EQ(Record()->moves, before->moves);
    Undo();
    ExpectFile("a.jpg", "a.jpg");
    ExpectFile("b.jpg", "b.jpg");
}

TEST_F(UndoTest, ARecordThatCannotBeWrittenNeverStopsTheRun) {
    // The state folder sits below a file: it can never be made, root or not.
    state_.MakeFile("file");
    setenv("XDG_STATE_HOME", (state_ / "file").c_str(), 1);
    Files({"a.jpg"});

    const RunOutcome outcome = Run("p");
    EXPECT_EQ(outcome.ending, RunEnding::Completed);
    EXPECT_EQ(outcome.Count(RowAction::Move), 1u);
    EXPECT_EQ(outcome.undoRecordError, ENOTDIR);
    ExpectFile("p0001.jpg", "a.jpg");

    // A run that moves nothing needs no record and lacks nothing.
    list_.SetAllSelected(true);
    EXPECT_EQ(Run("p").undoRecordError, 0);
}

TEST_F(UndoTest, TheStateFolderItselfIsRenamedWithoutARecordInsideIt) {
    // Renaming the very files the records live among: the record would be
    // one of them, so none is kept and the run says so.
    const std::string folder = StateFolder();
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    for (const char* name : {"x.txt", "y.txt"}) {
        FILE* f = fopen((folder + "/" + name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        fclose(f);
    }
    FileList list;
    ASSERT_EQ(RefreshFileList(list, folder), 0);
    list.SetAllSelected(true);
    const RunOutcome outcome = RenumberSelectedFiles(list, folder, "p", 4);
    EXPECT_EQ(outcome.Count(RowAction::Move), 2u);
    EXPECT_EQ(outcome.undoRecordError, EBUSY);
    ASSERT_EQ(RefreshFileList(list, folder), 0);
    EXPECT_EQ(list.Count(), 2u);  // no record appeared among the files
}

// A run killed between writing a move and writing its result: what the
// folder holds tells whether the move happened.
TEST_F(UndoTest, AMoveWithoutAResultIsJudgedByTheFolder) {
    const struct {
        const char* what;
        Names files;  // what the folder holds after the "crash"
        std::size_t steps;
        Names after;  // after the undo
    } cases[] = {
        {"moved before the crash", {"p0001.jpg", "p0002.jpg"}, 2, {"a.jpg", "b.jpg"}},
        {"crashed before the move", {"p0001.jpg", "b.jpg"}, 1, {"a.jpg", "b.jpg"}},
        {"the target was taken",
         {"p0001.jpg", "b.jpg", "p0002.jpg"},
         1,
         {"a.jpg", "b.jpg", "p0002.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        for (const std::string& name : c.files)
            folder.MakeFile(name, name);
        const RunRecord record{
            folder.path(), 1, {{"a.jpg", "p0001.jpg", 0}, {"b.jpg", "p0002.jpg", std::nullopt}}};
        ASSERT_TRUE(mkdir(StateFolder().c_str(), 0700) == 0 || errno == EEXIST);
        FILE* f = fopen(RunRecordPath(StateFolder(), folder.path()).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string bytes = FormatRunRecord(record);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);

        const UndoOutcome plan = PlanUndo(folder.path());
        const UndoOutcome done = UndoLastRun(folder.path(), true);
        ASSERT_EQ(done.steps.size(), c.steps);
        EXPECT_EQ(plan.steps.size(), c.steps);
        EXPECT_EQ(done.steps[0].unconfirmed, c.steps == 2);
        EXPECT_EQ(folder.Names(), c.after);
    }
}

TEST_F(UndoTest, ADamagedRecordMovesNothing) {
    Files({"a.jpg"});
    Run("p");
    const std::string path = RunRecordPath(StateFolder(), tmp_.path());
    FILE* f = fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    fputs("garbage", f);
    fclose(f);
    const UndoOutcome undo = UndoLastRun(tmp_.path(), true);
    EXPECT_EQ(undo.ending, UndoEnding::RecordUnreadable);
    EXPECT_EQ(tmp_.Names(), (Names{"p0001.jpg"}));
}

TEST_F(UndoTest, AnotherFoldersRecordIsNeverApplied) {
    // Two paths whose records would share a file: the path inside decides.
    Files({"a.jpg"});
    Run("p");
    const std::string path = RunRecordPath(StateFolder(), tmp_.path());
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string bytes = FormatRunRecord({"/elsewhere", 1, {{"a.jpg", "p0001.jpg", 0}}});
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    EXPECT_EQ(UndoLastRun(tmp_.path(), true).ending, UndoEnding::NothingToUndo);
    EXPECT_EQ(tmp_.Names(), (Names{"p0001.jpg"}));
}

TEST_F(UndoTest, AFolderThatCannotBeEnteredIsSaidSo) {
    const UndoOutcome undo = UndoLastRun(tmp_ / "gone", true);
    EXPECT_EQ(undo.ending, UndoEnding::FolderNotEntered);
    EXPECT_EQ(undo.error, ENOENT);
}

}  // namespace
}  // namespace korimba
