// Runs with groups: a photo and its companion files take one number and move
// all or nothing; litter is passed over; the preview foresees the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/folder/extra_orders.h"
#include "core/folder/groups.h"
#include "core/folder/listing.h"
#include "core/folder/ordering.h"
#include "core/job.h"
#include "core/rename/resequence.h"
#include "core/rename/run.h"
#include "core/undo/run_journal.h"
#include "core/undo/undo.h"
#include "platform/directory.h"
#include "platform/fault_hook.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_fault_hook.h"
#include "tests/support/temp_dir.h"

namespace korimba {
namespace {

using testing::TempDir;
using Names = std::vector<std::string>;

using Select = std::function<bool(std::string_view)>;

// A folder listed by name in `direction`, the rows `select` chooses (all
// without one) selected and walked with their groups (found as in a folder
// that ignores case where told).
struct ListedWithGroups {
    ListedWithGroups(const std::string& path, const Select& select,
                     SortDirection direction = SortDirection::Ascending, bool ignoresCase = false)
        : dir(platform::Directory::Open(path).value()) {
        EXPECT_TRUE(ListFolder(list, dir, {SortDirection::Ascending, &snapshot}).ok());
        SortListBy(list, SortOrder::Name, direction);
        for (std::size_t i = 0; i < list.Count(); ++i)
            list.SetSelected(i, !select || select(list.Name(i)));
        groups = FileGroups::Find(list, {ignoresCase, nullptr});
        rows = RowSelection(list, groups);
    }
    ListedWithGroups(const ListedWithGroups&) = delete;  // the rows refer to the list
    ListedWithGroups& operator=(const ListedWithGroups&) = delete;

    platform::Directory dir;
    FileList list;
    FolderSnapshot snapshot;
    FileGroups groups;
    RowSelection rows;
};

// A folder of files each holding its own name, listed by name.
class GroupRunTest : public ::testing::Test {
  protected:
    void Make(const Names& names) {
        for (const std::string& name : names)
            folder_.MakeFile(name, name);
    }

    // Previews, then runs with groups the rows `select` chooses, checking
    // that the preview foresaw every row.
    RunOutcome Run(const Select& select = {}) {
        ListedWithGroups listed(folder_.path(), select);
        const RunOutcome preview = PreviewRun(listed.rows, listed.dir, listed.snapshot, kNaming);
        RunJournal journal(listed.dir, nullptr, state_.path());
        RunOutcome run =
            ExecuteRun(listed.rows, listed.dir, std::move(listed.snapshot), kNaming, journal);
        EXPECT_EQ(Summary(preview), Summary(run)) << "the preview did not foresee the run";
        return run;
    }

    const Naming kNaming{"p", 4};

    // What the folder's newest record says the run renamed.
    RunTally Recorded() const {
        const platform::Directory dir = platform::Directory::Open(folder_.path()).value();
        const std::vector<RecordedRun> runs = RunHistory(dir, state_.path());
        EXPECT_FALSE(runs.empty());
        if (runs.empty())
            return {};
        const platform::Result<RunTally> tally = TallyOf(runs.front());
        EXPECT_TRUE(tally);
        return tally ? *tally : RunTally{};
    }

    // Each row as "old -> new action error member", for comparing.
    static std::vector<std::string> Summary(const RunOutcome& outcome) {
        std::vector<std::string> lines;
        outcome.ForEachRow([&](const RowOutcome& row) {
            lines.push_back(row.oldName + " -> " + row.newName + " " +
                            std::to_string(static_cast<int>(row.action)) + " " +
                            std::to_string(row.error) + (row.member ? " member" : ""));
        });
        return lines;
    }

    // The folder's names, with the name each file held before.
    std::map<std::string, std::string> Contents() const {
        std::map<std::string, std::string> contents;
        for (const std::string& name : folder_.Names())
            contents[name] = folder_.Read(name);
        return contents;
    }

    TempDir folder_;
    TempDir state_;
};

TEST_F(GroupRunTest, AGroupTakesOneNumberAndLitterNone) {
    Make({"IMG_1234.CR2", "IMG_1234.CR2.xmp", "IMG_1234.JPG", "._IMG_1234.JPG", "a.txt",
          ".DS_Store", "IMG_4821.HEIC", "IMG_4821.MOV"});
    const RunOutcome run = Run();
    EXPECT_EQ(run.ending, RunEnding::Completed);
    // By name: .DS_Store, ._IMG_1234.JPG, a.txt, IMG_1234.CR2, ... (letters
    // compare without regard to case); the twin goes with its group.
    EXPECT_EQ(Contents(), (std::map<std::string, std::string>{
                              {".DS_Store", ".DS_Store"},
                              {"p0001.txt", "a.txt"},
                              {"p0002.CR2", "IMG_1234.CR2"},
                              {"p0002.CR2.xmp", "IMG_1234.CR2.xmp"},
                              {"p0002.JPG", "IMG_1234.JPG"},
                              {"._p0002.JPG", "._IMG_1234.JPG"},
                              {"p0003.HEIC", "IMG_4821.HEIC"},
                              {"p0003.MOV", "IMG_4821.MOV"},
                          }));
    EXPECT_EQ(run.Count(RowAction::Skip), 1u);
    EXPECT_EQ(run.rows.front().error, kSystemFileSkipped);
    // Each further member follows its group's first main file, in the
    // list's order.
    std::vector<std::string> members;
    for (const RowOutcome& row : run.rows) {
        if (row.member)
            members.push_back(row.oldName);
    }
    EXPECT_EQ(members,
              (Names{"._IMG_1234.JPG", "IMG_1234.CR2.xmp", "IMG_1234.JPG", "IMG_4821.MOV"}));
}

// A main file selected brings its whole group; a companion selected without
// any of its group's main files is renamed on its own.
TEST_F(GroupRunTest, WhatIsSelectedDecidesWhichGroupsMove) {
    Make({"A.CR2", "A.JPG", "A.xmp", "B.JPG", "B.xmp", "C.JPG"});
    Run([](std::string_view name) { return name.ends_with(".JPG") && name != "B.JPG"; });
    EXPECT_EQ(Contents(), (std::map<std::string, std::string>{
                              {"p0001.CR2", "A.CR2"},
                              {"p0001.JPG", "A.JPG"},
                              {"p0001.xmp", "A.xmp"},
                              {"B.JPG", "B.JPG"},
                              {"B.xmp", "B.xmp"},
                              {"p0002.JPG", "C.JPG"},
                          }));
    Run([](std::string_view name) { return name == "B.xmp"; });
    EXPECT_EQ(folder_.Read("p0001.xmp"), "A.xmp");
    EXPECT_TRUE(Contents().contains("B.JPG"));
    // B.xmp alone: numbered on its own, with its own extension, and p0001.xmp
    // is taken.
    EXPECT_EQ(folder_.Read("B.xmp"), "B.xmp");
}

// A target held by a file outside the group fails the whole group: nothing
// of it moves, its number stays unused, the member is named.
TEST_F(GroupRunTest, AHeldTargetFailsTheWholeGroup) {
    Make({"A.CR2", "A.JPG", "B.JPG", "p0001.JPG"});
    const RunOutcome run = Run([](std::string_view name) { return name != "p0001.JPG"; });
    EXPECT_EQ(Summary(run), (std::vector<std::string>{
                                "A.CR2 -> p0001.CR2 1 " + std::to_string(kGroupHeldBack),
                                "A.JPG -> p0001.JPG 1 " + std::to_string(EEXIST) + " member",
                                "B.JPG -> p0002.JPG 0 0",
                            }));
    EXPECT_EQ(folder_.Read("A.CR2"), "A.CR2");
    EXPECT_EQ(folder_.Read("A.JPG"), "A.JPG");
    EXPECT_EQ(folder_.Read("p0001.JPG"), "p0001.JPG");
}

// A move that fails part way through a group: the members already moved go
// back, and the run goes on with the next file. (Where the folder stops
// answering, EIO, the run ends there instead.)
TEST_F(GroupRunTest, AMoveFailingInsideAGroupTakesBackItsMembers) {
    Make({"A.CR2", "A.CR2.xmp", "A.JPG", "B.JPG"});
    int moves = 0;
    const testing::ScopedFaultHook hook([&](platform::FaultPoint point) {
        return point == platform::FaultPoint::Move && ++moves == 2 ? EPERM : 0;
    });
    ListedWithGroups listed(folder_.path(), {});
    RunJournal journal(listed.dir, nullptr, state_.path());
    const RunOutcome run =
        ExecuteRun(listed.rows, listed.dir, std::move(listed.snapshot), kNaming, journal);
    EXPECT_EQ(Summary(run),
              (std::vector<std::string>{
                  "A.CR2 -> p0001.CR2 1 " + std::to_string(kGroupHeldBack),
                  "A.CR2.xmp -> p0001.CR2.xmp 1 " + std::to_string(EPERM) + " member",
                  "A.JPG -> p0001.JPG 1 " + std::to_string(kGroupHeldBack) + " member",
                  "B.JPG -> p0002.JPG 0 0",
              }));
    EXPECT_EQ(Contents(), (std::map<std::string, std::string>{{"A.CR2", "A.CR2"},
                                                              {"A.CR2.xmp", "A.CR2.xmp"},
                                                              {"A.JPG", "A.JPG"},
                                                              {"p0002.JPG", "B.JPG"}}));
    // The group's moves there and back renamed nothing.
    EXPECT_EQ(run.Tally(), (RunTally{1, 0}));
    EXPECT_EQ(Recorded(), (RunTally{1, 0}));
}

// A member that would keep its name stops the run before any member moves.
TEST_F(GroupRunTest, AMemberThatKeepsItsNameStopsTheRunFirst) {
    Make({"a.txt", "p0002.CR2", "p0002.JPG", "z.txt"});
    const RunOutcome run = Run();
    EXPECT_EQ(run.ending, RunEnding::StoppedAtSameName);
    EXPECT_EQ(Contents(), (std::map<std::string, std::string>{{"p0001.txt", "a.txt"},
                                                              {"p0002.CR2", "p0002.CR2"},
                                                              {"p0002.JPG", "p0002.JPG"},
                                                              {"z.txt", "z.txt"}}));

    // A further member that would keep its name (in a folder that ignores
    // case, P0001.CR2 pairs with p0001.jpg, and only the raw's name would
    // change): the members before it are held back, and the stop shows in
    // its group.
    for (const std::string& name : folder_.Names())
        ASSERT_EQ(unlink((folder_ / name).c_str()), 0);
    Make({"P0001.CR2", "p0001.jpg", "z.txt"});
    ListedWithGroups listed(folder_.path(), {}, SortDirection::Ascending, true);
    const RunOutcome preview = PreviewRun(listed.rows, listed.dir, listed.snapshot, kNaming);
    EXPECT_EQ(preview.ending, RunEnding::StoppedAtSameName);
    EXPECT_EQ(Summary(preview), (std::vector<std::string>{
                                    "P0001.CR2 -> p0001.CR2 1 " + std::to_string(kGroupHeldBack),
                                    "p0001.jpg -> p0001.jpg 2 0 member",
                                }));
    ASSERT_TRUE(preview.stop);
    EXPECT_EQ(*preview.stop, 1u);
}

// A run killed at any move inside a group (the kill standing for a crash or
// a pulled plug): the record holds the moves made, and the undo brings every
// member back.
TEST_F(GroupRunTest, AKillInsideAGroupIsUndoneWhole) {
    const Names names = {"A.CR2", "A.CR2.xmp", "A.JPG", "._A.JPG", "B.HEIC", "B.MOV"};
    constexpr int kMoves = 6;
    for (int killAt = 1; killAt <= kMoves; ++killAt) {
        SCOPED_TRACE("killed at move " + std::to_string(killAt));
        for (const std::string& name : folder_.Names())
            ASSERT_EQ(unlink((folder_ / name).c_str()), 0);
        Make(names);
        const auto before = Contents();
        ASSERT_TRUE(testing::KilledAt(platform::FaultPoint::Move, killAt, [&] {
            ListedWithGroups listed(folder_.path(), {});
            RunJournal journal(listed.dir, nullptr, state_.path());
            (void)ExecuteRun(listed.rows, listed.dir, std::move(listed.snapshot), kNaming, journal);
        }));
        const platform::Directory dir = platform::Directory::Open(folder_.path()).value();
        (void)FinishInterruptedMove(dir, state_.path());
        const UndoOutcome undo = UndoLastRun(dir, true, nullptr, state_.path());
        EXPECT_TRUE(undo.ending == UndoEnding::Done || undo.ending == UndoEnding::NothingToUndo)
            << static_cast<int>(undo.ending);
        EXPECT_EQ(Contents(), before);
    }
}

// Undo brings every member of every group back.
TEST_F(GroupRunTest, UndoBringsEveryMemberBack) {
    Make({"A.CR2", "A.CR2.xmp", "A.JPG", "._A.JPG", "B.HEIC", "B.MOV", "B.AAE", "C.txt"});
    const auto before = Contents();
    EXPECT_EQ(Run().Tally(), (RunTally{8, 2}));
    ASSERT_NE(Contents(), before);
    EXPECT_EQ(Recorded(), (RunTally{8, 2}));
    const platform::Directory dir = platform::Directory::Open(folder_.path()).value();
    const UndoOutcome undo = UndoLastRun(dir, true, nullptr, state_.path());
    EXPECT_EQ(undo.ending, UndoEnding::Done);
    EXPECT_EQ(Contents(), before);
    // Each step names the group its file moved with: the members of one
    // group share it, a file on its own has none.
    EXPECT_EQ(undo.Back(), (RunTally{8, 2}));
    std::map<std::string, std::uint64_t> groupOf;
    for (const UndoStep& step : undo.steps)
        groupOf[step.oldName] = step.group;
    EXPECT_NE(groupOf["A.CR2"], 0u);
    EXPECT_NE(groupOf["B.HEIC"], 0u);
    EXPECT_NE(groupOf["A.CR2"], groupOf["B.HEIC"]);
    for (const char* member : {"A.CR2.xmp", "A.JPG", "._A.JPG"})
        EXPECT_EQ(groupOf[member], groupOf["A.CR2"]) << member;
    for (const char* member : {"B.MOV", "B.AAE"})
        EXPECT_EQ(groupOf[member], groupOf["B.HEIC"]) << member;
    EXPECT_EQ(groupOf["C.txt"], 0u);
}

// Renumbering a numbered folder of groups: the groups shift together, a
// swap of two groups goes through cycles, and the sidecar follows its raw.
TEST_F(GroupRunTest, RenumberingMovesGroupsTogether) {
    Make({"p0001.CR2", "p0001.CR2.xmp", "p0001.JPG", "p0002.CR2", "p0002.JPG"});
    // The second group first: the two swap numbers.
    ListedWithGroups listed(folder_.path(), {}, SortDirection::Descending);
    const ResequenceOutcome preview =
        PreviewResequence(listed.rows, listed.dir, listed.snapshot, kNaming);
    EXPECT_EQ(preview.ending, ResequenceEnding::Completed);
    RunJournal journal(listed.dir, nullptr, state_.path());
    const ResequenceOutcome run =
        ExecuteResequence(listed.rows, listed.dir, std::move(listed.snapshot), kNaming, journal);
    EXPECT_EQ(run.ending, ResequenceEnding::Completed);
    EXPECT_EQ(run.cycles, 2u);
    EXPECT_EQ(run.Tally(), (RunTally{5, 2}));
    EXPECT_EQ(Recorded(), (RunTally{5, 2}));
    EXPECT_EQ(Contents(), (std::map<std::string, std::string>{
                              {"p0001.CR2", "p0002.CR2"},
                              {"p0001.JPG", "p0002.JPG"},
                              {"p0002.CR2", "p0001.CR2"},
                              {"p0002.CR2.xmp", "p0001.CR2.xmp"},
                              {"p0002.JPG", "p0001.JPG"},
                          }));
}

// A conflict on one member is a conflict of its whole group, and nothing
// moves.
TEST_F(GroupRunTest, AConflictOnAMemberIsOneOfItsGroup) {
    Make({"A.CR2", "A.JPG", "B.JPG", "p0001.JPG"});
    const auto before = Contents();
    ListedWithGroups listed(folder_.path(),
                            [](std::string_view name) { return name != "p0001.JPG"; });
    const ResequencePlan plan = PlanResequence(listed.snapshot, listed.rows, "p", 4, 1);
    std::vector<std::pair<std::string, int>> conflicts;
    for (const ResequenceRow& row : plan.rows) {
        if (row.action == ResequenceAction::Conflict)
            conflicts.emplace_back(row.oldName, row.error);
    }
    EXPECT_EQ(conflicts, (std::vector<std::pair<std::string, int>>{{"A.CR2", kGroupHeldBack},
                                                                   {"A.JPG", EEXIST}}));
    EXPECT_TRUE(plan.steps.empty());
    RunJournal journal(listed.dir, nullptr, state_.path());
    EXPECT_EQ(
        ExecuteResequence(listed.rows, listed.dir, std::move(listed.snapshot), kNaming, journal)
            .ending,
        ResequenceEnding::Conflicts);
    EXPECT_EQ(Contents(), before);
}

// A folder without groups or litter (a sidecar of no file at most) walks
// with its groups as without: the same rows, new names and room.
TEST_F(GroupRunTest, AFolderWithoutGroupsWalksAsWithout) {
    for (const bool sidecar : {false, true}) {
        SCOPED_TRACE(sidecar ? "a lonely sidecar" : "main files only");
        TempDir folder;
        for (const char* name : {"b.jpg", "a.png", "noext", "x.tar.gz", "IMG_1.JPG"})
            folder.MakeFile(name, name);
        if (sidecar)
            folder.MakeFile("lonely.xmp", "lonely.xmp");
        ListedWithGroups listed(folder.path(),
                                [](std::string_view name) { return name != "a.png"; });
        EXPECT_EQ(listed.groups.groups(), 0u);
        const RowSelection plain = SelectedRows(listed.list);
        ASSERT_EQ(listed.rows.size(), plain.size());
        for (std::size_t i = 0; i < plain.size(); ++i) {
            EXPECT_EQ(listed.rows[i].row, plain[i].row);
            EXPECT_FALSE(listed.rows.ContinuesGroup(i));
            EXPECT_EQ(listed.rows.NewNameOf(i, kNaming, 9), plain.NewNameOf(i, kNaming, 9));
            EXPECT_EQ(listed.rows.KeptBytes(i, plain.Name(i)), plain.KeptBytes(i, plain.Name(i)));
        }
        EXPECT_EQ(RecordRoom(listed.rows, kNaming), RecordRoom(plain, kNaming));
        EXPECT_EQ(Summary(PreviewRun(listed.rows, listed.dir, listed.snapshot, kNaming)),
                  Summary(PreviewRun(plain, listed.dir, listed.snapshot, kNaming)));
    }
}

// Litter in a folder without groups is still passed over, taking no number.
TEST_F(GroupRunTest, LitterWithoutGroupsIsPassedOver) {
    Make({"a.jpg", "b.png", "Thumbs.db"});
    const RunOutcome run = Run();
    EXPECT_EQ(run.SystemFilesSkipped(), 1u);
    EXPECT_EQ(Contents(),
              (std::map<std::string, std::string>{
                  {"Thumbs.db", "Thumbs.db"}, {"p0001.jpg", "a.jpg"}, {"p0002.png", "b.png"}}));
}

// The job, as the front ends drive it: the rows the user selected handed in
// (the window), or listed and chosen by the job (korimba-cli); with
// companions asked for, the groups go together, and the undo brings them
// back.
TEST_F(GroupRunTest, AJobWalksTheGroupsWhereAskedTo) {
    struct Chooser final : JobObserver {
        bool ChooseRows(FileList& list, const platform::Directory&) override {
            SortListBy(list, SortOrder::Name, SortDirection::Ascending);
            list.SetAllSelected(true);
            return true;
        }
    };
    for (const bool handed : {true, false}) {
        SCOPED_TRACE(handed ? "handed in" : "listed by the job");
        TempDir folder, state;
        for (const char* name : {"A.CR2", "A.JPG", "A.CR2.xmp", "B.HEIC", "B.MOV", "Thumbs.db"})
            folder.MakeFile(name, name);
        const platform::Directory dir = platform::Directory::Open(folder.path()).value();
        FileList list;
        ASSERT_TRUE(ListFolder(list, dir).ok());
        SortListBy(list, SortOrder::Name, SortDirection::Ascending);
        list.SetAllSelected(true);
        Chooser observer;
        JobRequest request;
        request.folder = folder.path();
        request.execute = true;
        request.naming = Naming{"p", 4};
        request.companions = true;
        request.stateFolder = state.path();
        if (handed) {
            request.handed = &list;
            request.listedFrom = platform::IdentityOf(dir).value();
        }
        {
            FolderJob job(std::move(request), observer);  // holds the folder's turn while it lives
            ASSERT_EQ(job.Run().ending, JobEnding::Done);
        }
        EXPECT_EQ(folder.Names(), (Names{"Thumbs.db", "p0001.CR2", "p0001.CR2.xmp", "p0001.JPG",
                                         "p0002.HEIC", "p0002.MOV"}));

        JobRequest undo;
        undo.mode = JobMode::Undo;
        undo.folder = folder.path();
        undo.execute = true;
        undo.stateFolder = state.path();
        FolderJob undoJob(std::move(undo), observer);
        EXPECT_EQ(undoJob.Run().undo.ending, UndoEnding::Done);
        EXPECT_EQ(folder.Names(),
                  (Names{"A.CR2", "A.CR2.xmp", "A.JPG", "B.HEIC", "B.MOV", "Thumbs.db"}));
    }
}

}  // namespace
}  // namespace korimba
