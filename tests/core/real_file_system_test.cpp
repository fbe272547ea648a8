// The run on the file systems that memory cards and USB sticks carry, and
// on the mount users reach their NAS and servers with, mounted for real
// through FUSE: exFAT (no renameat2 flag, no hard links, ignores case), NTFS
// (no flag, links), NTFS mounted to ignore case, and sshfs (no flag, the
// server's links, heeds case).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/folder/listing.h"
#include "core/folder/name_parts.h"
#include "core/folder/ordering.h"
#include "core/job.h"
#include "core/rename/run.h"
#include "core/undo/undo.h"
#include "platform/directory.h"
#include "platform/fault_hook.h"
#include "platform/folder_identity.h"
#include "tests/core/folder/list_order.h"
#include "tests/core/run_in_folder.h"
#include "tests/support/child_process.h"
#include "tests/support/mounted_image.h"
#include "tests/support/scoped_fault_hook.h"
#include "tests/support/temp_dir.h"

namespace korimba {
namespace {

using korimba::testing::ImageKind;
using korimba::testing::MountedImage;
using korimba::testing::ReadFileAt;
using korimba::testing::TempDir;
using korimba::testing::WriteFileAt;
using Names = std::vector<std::string>;

struct FileSystemCase {
    ImageKind kind;
    bool ignoresCase;
    platform::MoveWay way;
    bool showsLowerCase;  // lowntfs-3g's ignore_case lists every name in lower case
};

class RealFileSystemTest : public ::testing::TestWithParam<FileSystemCase> {
  protected:
    void SetUp() override {
        image_ = std::make_unique<MountedImage>(GetParam().kind);
        if (!image_->mounted())
            GTEST_SKIP() << NameOf(GetParam().kind) << ": " << image_->why();
        folder_ = image_->path() + "/DCIM";
        ASSERT_EQ(mkdir(folder_.c_str(), 0755), 0);
    }
    void TearDown() override { image_.reset(); }

    void MakeFile(const std::string& name, const std::string& content) const {
        WriteFileAt(folder_ + "/" + name, content);
    }
    std::string Read(const std::string& name) const { return ReadFileAt(folder_ + "/" + name); }
    // `names` as the folder lists them, sorted bytewise.
    Names Shown(Names names) const {
        if (GetParam().showsLowerCase) {
            for (std::string& name : names) {
                for (char& c : name)
                    c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // The names as the folder lists them, sorted bytewise.
    Names NamesOnDisk() const {
        Names names;
        const platform::Directory dir = platform::Directory::Open(folder_).value();
        EXPECT_TRUE(dir.ForEachName([&](std::string_view name, platform::Directory::NameType) {
            names.emplace_back(name);
        }));
        std::sort(names.begin(), names.end());
        return names;
    }
    // Lists the folder and selects the rows named (all where none are).
    void ListAndSelect(const Names& names = {}) {
        ASSERT_EQ(korimba::testing::ListPath(list_, folder_, SortDirection::Ascending), 0);
        SortByColumn(list_, kColumnFile, SortDirection::Ascending);
        for (std::size_t i = 0; i < list_.Count(); ++i) {
            const std::string name(list_.Text(i, 0));
            list_.SetSelected(
                i, names.empty() || std::find(names.begin(), names.end(), name) != names.end());
        }
    }
    // Preview, then the run; they must agree row for row.
    RunOutcome PreviewThenRun(const std::string& added) {
        const RunOutcome preview = korimba::testing::PreviewInFolder(list_, folder_, added, 4);
        RunOutcome run = korimba::testing::RunInFolder(list_, folder_, added, 4);
        EXPECT_EQ(preview.ending, run.ending);
        EXPECT_EQ(preview.rows.size(), run.rows.size());
        for (std::size_t i = 0; i < std::min(preview.rows.size(), run.rows.size()); ++i) {
            EXPECT_EQ(preview.rows[i].action, run.rows[i].action) << run.rows[i].oldName;
            EXPECT_EQ(preview.rows[i].error, run.rows[i].error) << run.rows[i].oldName;
            EXPECT_EQ(preview.rows[i].newName, run.rows[i].newName);
        }
        return run;
    }

    std::unique_ptr<MountedImage> image_;
    std::string folder_;
    FileList list_;
};

TEST_P(RealFileSystemTest, ARunOfTwoHundredFilesRenamesThemAllAndUndoBringsThemBack) {
    Names before;
    for (int i = 0; i < 200; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", 1000 + i);
        before.emplace_back(name);
        MakeFile(name, name);
    }
    ListAndSelect();
    const RunOutcome preview = korimba::testing::PreviewInFolder(list_, folder_, "photo", 4);
    EXPECT_EQ(preview.Count(RowAction::Move), 200u);  // the preview says so first
    const RunOutcome run = korimba::testing::RunInFolder(list_, folder_, "photo", 4);
    EXPECT_EQ(run.ending, RunEnding::Completed);
    ASSERT_EQ(run.Count(RowAction::Move), 200u);
    for (int i = 0; i < 200; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "photo%04d.JPG", i + 1);
        ASSERT_EQ(Read(name), before[static_cast<std::size_t>(i)]) << name;
    }
    EXPECT_EQ(list_.Count(), 200u);  // rebuilt with the new names

    const UndoOutcome undo = korimba::testing::UndoInFolder(folder_, true);
    EXPECT_EQ(undo.ending, UndoEnding::Done);
    EXPECT_EQ(NamesOnDisk(), Shown(before));
    for (const std::string& name : before)
        ASSERT_EQ(Read(name), name);
}

TEST_P(RealFileSystemTest, LearnsTheWayToMoveAndWhetherTheFolderIgnoresCase) {
    MakeFile("a.jpg", "a");
    const platform::Directory dir = platform::Directory::Open(folder_).value();
    ASSERT_TRUE(dir.isOpen());
    RealFolderView view(dir);
    EXPECT_EQ(view.Move("a.jpg", "b.jpg", nullptr), 0);
    EXPECT_EQ(view.way(), GetParam().way);
    EXPECT_EQ(FolderSnapshot::Take(dir).IgnoresCase(), GetParam().ignoresCase);
    // The folder's identity is its path where the file system makes its
    // inode numbers up.
    const platform::FolderIdentity once = platform::IdentityOf(dir).value();
    const platform::Directory reopened = platform::Directory::Open(folder_).value();
    const platform::FolderIdentity again = platform::IdentityOf(reopened).value();
    EXPECT_EQ(once, again);
    EXPECT_EQ(once.inode, 0u);
    EXPECT_EQ(once.path, folder_);
}

// Undo moves each file the way the folder takes, learnt once: one refused
// no-replace flag (and on exFAT one refused link) for the whole undo.
TEST_P(RealFileSystemTest, AnUndoLearnsTheWayToMoveOnce) {
    const Names before = {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"};
    for (const std::string& name : before)
        MakeFile(name, name);
    ListAndSelect();
    ASSERT_EQ(korimba::testing::RunInFolder(list_, folder_, "p", 4).Count(RowAction::Move), 5u);
    int flagCalls = 0;
    int linkCalls = 0;
    {
        const korimba::testing::ScopedFaultHook hook([&](platform::FaultPoint point) {
            flagCalls += point == platform::FaultPoint::RenameNoReplace;
            linkCalls += point == platform::FaultPoint::Link;
            return 0;
        });
        EXPECT_EQ(korimba::testing::UndoInFolder(folder_, true).Count(UndoAction::MoveBack), 5u);
    }
    EXPECT_EQ(flagCalls, 1);
    EXPECT_EQ(linkCalls, GetParam().way == platform::MoveWay::LinkUnlink ? 5 : 1);
    EXPECT_EQ(NamesOnDisk(), Shown(before));
}

// Runs `work` in a child that ends at the `n`th unlink of a link + unlink
// move: one file then has both names.
bool KilledAtUnlink(int n, const std::function<void()>& work) {
    return korimba::testing::KilledAt(platform::FaultPoint::Unlink, n, work);
}

// A run or an undo killed between the link and the unlink of a move leaves
// one file under both names. The next plain run or undo finishes that move
// where one look shows both names as the one file (NTFS); where it cannot
// (sshfs gives each name an inode number of its own and counts one name),
// both names stay, the run passes over both, undo names both, and once the
// user has removed one, undo finishes. No file is renamed under two names.
TEST_P(RealFileSystemTest, AMoveCutBetweenItsLinkAndItsUnlinkIsFinishedOrPassedOver) {
    const Names before = {"a.jpg", "b.jpg", "c.jpg"};
    for (const std::string& name : before)
        MakeFile(name, name);
    if (GetParam().way != platform::MoveWay::LinkUnlink) {
        // No links: a move is one call, and a kill leaves one name a file.
        ListAndSelect();
        ASSERT_TRUE(korimba::testing::KilledAt(platform::FaultPoint::Move, 2, [&] {
            korimba::testing::RunInFolder(list_, folder_, "p", 4);
        }));
        EXPECT_EQ(NamesOnDisk().size(), 3u);
        EXPECT_EQ(korimba::testing::UndoInFolder(folder_, true).Count(UndoAction::Fail), 0u);
        EXPECT_EQ(NamesOnDisk(), Shown(before));
        return;
    }
    const bool tells = GetParam().kind != ImageKind::Sshfs;
    const auto undoAll = [&] {
        while (korimba::testing::UndoInFolder(folder_, true).ending != UndoEnding::NothingToUndo) {
        }
        EXPECT_EQ(NamesOnDisk(), Shown(before));
        for (const std::string& name : before)
            EXPECT_EQ(Read(name), name);
    };
    const auto passedOver = [](const RunOutcome& run) {
        Names names;
        for (const RowOutcome& row : run.rows) {
            if (row.action == RowAction::Skip && row.error == kUnderTwoNames)
                names.push_back(row.oldName);
        }
        return names;
    };

    // Killed in the run at b.jpg -> p0002.jpg, then undo.
    ListAndSelect();
    ASSERT_TRUE(KilledAtUnlink(2, [&] { korimba::testing::RunInFolder(list_, folder_, "p", 4); }));
    ASSERT_EQ(NamesOnDisk().size(), 4u) << "one file under two names";
    const UndoOutcome undo = korimba::testing::UndoInFolder(folder_, true);
    if (tells) {
        EXPECT_EQ(undo.Count(UndoAction::Fail), 0u);
    } else {
        ASSERT_EQ(undo.Count(UndoAction::Fail), 1u);
        EXPECT_EQ(undo.steps.front().name, "p0002.jpg");
        EXPECT_EQ(undo.steps.front().oldName, "b.jpg");
        EXPECT_TRUE(undo.steps.front().unconfirmed);
        // A plain run passes over both names; the user then removes one.
        ListAndSelect();
        EXPECT_EQ(passedOver(PreviewThenRun("q")), Shown({"b.jpg", "p0002.jpg"}));
        ASSERT_EQ(unlink((folder_ + "/p0002.jpg").c_str()), 0);
    }
    undoAll();

    // Killed again, then a plain run: it finishes the move first, or passes
    // over both names.
    ListAndSelect();
    ASSERT_TRUE(KilledAtUnlink(2, [&] { korimba::testing::RunInFolder(list_, folder_, "p", 4); }));
    ListAndSelect();
    EXPECT_EQ(passedOver(PreviewThenRun("q")), tells ? Names{} : Shown({"b.jpg", "p0002.jpg"}));
    if (!tells) {
        ASSERT_EQ(unlink((folder_ + "/p0002.jpg").c_str()), 0);
    }
    undoAll();

    // An undo killed there (moving p0002.jpg back to b.jpg), then a plain run.
    ListAndSelect();
    ASSERT_EQ(korimba::testing::RunInFolder(list_, folder_, "p", 4).Count(RowAction::Move), 3u);
    ASSERT_TRUE(KilledAtUnlink(2, [&] { korimba::testing::UndoInFolder(folder_, true); }));
    ASSERT_EQ(NamesOnDisk().size(), 4u);
    ListAndSelect({"p0001.jpg", "p0002.jpg", "b.jpg"});
    EXPECT_EQ(passedOver(PreviewThenRun("r")), tells ? Names{} : Shown({"b.jpg", "p0002.jpg"}));
    if (!tells) {
        ASSERT_EQ(unlink((folder_ + "/p0002.jpg").c_str()), 0);
    }
    undoAll();
}

// A renumbering of a swap killed as its parked file begins its last move,
// then a renumbering, a plain run or an undo: the parked file is brought
// to its new name (or undone), never listed or renamed as a file of its
// own, and undo then restores every name.
TEST_P(RealFileSystemTest, ARenumberingKilledInsideACycleIsFinishedByWhatComesNext) {
    const Names before = {"p0001.jpg", "p0002.jpg", "x.jpg"};
    const auto renumber = [&](JobMode mode, const Names& order) {
        ListAndSelect();
        korimba::testing::PutInOrder(list_, order);
        return korimba::testing::RunJobInFolder(list_, folder_, "p", 4, true, nullptr, nullptr,
                                                UndoStateFolder(), mode);
    };
    for (const JobMode next : {JobMode::Resequence, JobMode::Run, JobMode::Undo}) {
        SCOPED_TRACE(next == JobMode::Undo ? "undo" : next == JobMode::Run ? "run" : "renumber");
        for (const std::string& name : NamesOnDisk())
            ASSERT_EQ(unlink((folder_ + "/" + name).c_str()), 0);
        for (const std::string& name : before)
            MakeFile(name, name);
        // p0002 -> p0001 and p0001 -> p0002 (a swap), x.jpg -> p0003.
        ASSERT_TRUE(korimba::testing::KilledAt(platform::FaultPoint::Move, 3, [&] {
            renumber(JobMode::Resequence, {"p0002.jpg", "p0001.jpg", "x.jpg"});
        }));
        Names parked;
        for (const std::string& name : NamesOnDisk()) {
            if (IsParkedName(name))
                parked.push_back(name);
        }
        ASSERT_EQ(parked.size(), 1u);
        if (next == JobMode::Undo) {
            EXPECT_EQ(korimba::testing::UndoInFolder(folder_, true).Count(UndoAction::Fail), 0u);
        } else {
            const JobOutcome outcome = renumber(next, {"p0001.jpg", "p0002.jpg", "x.jpg"});
            EXPECT_EQ(outcome.ending, JobEnding::Done);
            EXPECT_EQ(Read("p0001.jpg"), "p0002.jpg") << "the parked file has its new name";
            for (std::size_t i = 0; i < list_.Count(); ++i)
                EXPECT_FALSE(IsParkedName(list_.Text(i, 0)));
            while (korimba::testing::UndoInFolder(folder_, true).ending !=
                   UndoEnding::NothingToUndo) {
            }
        }
        EXPECT_EQ(NamesOnDisk(), Shown(before));
        for (const std::string& name : before)
            EXPECT_EQ(Read(name), name);
    }
}

TEST_P(RealFileSystemTest, AnExistingTargetIsNeverReplaced) {
    // p0002.jpg exists; P0001.JPG differs from a.jpg's target only in case.
    // The first move meets a taken name: the later ones must still go.
    MakeFile("a.jpg", "a");
    MakeFile("b.jpg", "b");
    MakeFile("c.jpg", "c");
    MakeFile("P0001.JPG", "upper");
    MakeFile("p0002.jpg", "taken");
    ListAndSelect({"a.jpg", "b.jpg", "c.jpg"});
    const RunOutcome run = PreviewThenRun("p");
    ASSERT_EQ(run.rows.size(), 3u);
    EXPECT_EQ(run.rows[2].action, RowAction::Move);
    EXPECT_EQ(Read("p0003.jpg"), "c");
    EXPECT_EQ(run.rows[1].action, RowAction::Fail);
    EXPECT_EQ(run.rows[1].error, EEXIST);
    EXPECT_EQ(Read("p0002.jpg"), "taken");
    EXPECT_EQ(Read("b.jpg"), "b");
    if (GetParam().ignoresCase) {
        EXPECT_EQ(run.rows[0].action, RowAction::Fail);
        EXPECT_EQ(run.rows[0].error, EEXIST);
        EXPECT_EQ(NamesOnDisk(), Shown({"P0001.JPG", "a.jpg", "b.jpg", "p0002.jpg", "p0003.jpg"}));
    } else {
        EXPECT_EQ(run.rows[0].action, RowAction::Move);
        EXPECT_EQ(Read("p0001.jpg"), "a");
    }
    EXPECT_EQ(Read("P0001.JPG"), "upper");
}

TEST_P(RealFileSystemTest, AFileChangesOnlyTheCaseOfItsName) {
    // P0001.JPG with the added name p becomes p0001.JPG: its own file, only
    // the case changes; a second file under another spelling is never
    // taken for it. A mount that lists every name in lower case shows the
    // file as p0001.jpg, so there the added name P changes the case the
    // other way.
    const bool lower = GetParam().showsLowerCase;
    const std::string listed = lower ? "p0001.jpg" : "P0001.JPG";
    const std::string renamed = lower ? "P0001.jpg" : "p0001.JPG";
    MakeFile("P0001.JPG", "one");
    MakeFile("x.jpg", "x");
    ListAndSelect({listed});
    const RunOutcome run = PreviewThenRun(lower ? "P" : "p");
    ASSERT_EQ(run.rows.size(), 1u);
    EXPECT_EQ(run.rows[0].action, RowAction::Move);
    EXPECT_EQ(run.rows[0].newName, renamed);
    EXPECT_EQ(NamesOnDisk(), Shown({renamed, "x.jpg"}));
    EXPECT_EQ(Read(renamed), "one");
    EXPECT_EQ(Read("x.jpg"), "x");
}

// A raw, its JPEG and its sidecar, their names spelt in other cases: where
// the folder ignores case they are one group and take one number (each
// keeping its own spelling of what follows the stem); where it heeds case
// they are three files. Undo brings every member back either way.
TEST_P(RealFileSystemTest, CompanionsCompareAsTheFolderDoes) {
    const Names before = {"IMG_1234.CR2", "IMG_1234.cr2.XMP", "img_1234.jpg", "notes.txt"};
    for (const std::string& name : before)
        MakeFile(name, name);
    ListAndSelect();
    const JobOutcome outcome = [&] {
        korimba::testing::TestJobObserver hooks(nullptr, nullptr);
        JobRequest request;
        request.folder = folder_;
        request.execute = true;
        request.naming = Naming{"photo", 4};
        request.handed = &list_;
        request.listedFrom = korimba::testing::ListedFrom(folder_);
        request.companions = true;
        FolderJob job(std::move(request), hooks);  // holds the folder's turn while it lives
        return std::move(job.Run());
    }();
    ASSERT_EQ(outcome.run.ending, RunEnding::Completed);

    const bool lower = GetParam().showsLowerCase;
    if (GetParam().ignoresCase) {
        EXPECT_EQ(outcome.run.Tally(), (RunTally{4, 1}));
        EXPECT_EQ(NamesOnDisk(), Shown({lower ? "photo0001.cr2" : "photo0001.CR2",
                                        lower ? "photo0001.cr2.xmp" : "photo0001.cr2.XMP",
                                        "photo0001.jpg", "photo0002.txt"}));
        EXPECT_EQ(Read("photo0001.jpg"), "img_1234.jpg");
    } else {
        EXPECT_EQ(outcome.run.Tally(), (RunTally{4, 0}));
        EXPECT_EQ(NamesOnDisk(),
                  Shown({"photo0001.CR2", "photo0002.XMP", "photo0003.jpg", "photo0004.txt"}));
        EXPECT_EQ(Read("photo0003.jpg"), "img_1234.jpg");
    }

    const UndoOutcome undo = korimba::testing::UndoInFolder(folder_, true);
    EXPECT_EQ(undo.ending, UndoEnding::Done);
    EXPECT_EQ(undo.Back(), outcome.run.Tally());
    EXPECT_EQ(NamesOnDisk(), Shown(before));
    for (const std::string& name : before)
        EXPECT_EQ(Read(name), name);
}

// The file system's daemon killed part way through an undo (exFAT, NTFS):
// the undo ends saying the folder stopped answering; once the image is
// mounted again, the next undo finishes it with no false failure, every
// file under its own name, whether or not the daemon had written the moves
// back it made before it died.
TEST(FileSystemLostTest, AnUndoCutOffByItsFileSystemIsFinishedAfterARemount) {
    for (const ImageKind kind : {ImageKind::ExfatFuse, ImageKind::NtfsFuse}) {
        for (const int killAt : {1, 7}) {
            SCOPED_TRACE(std::string(NameOf(kind)) + ", killed at move back " +
                         std::to_string(killAt));
            MountedImage image(kind);
            if (!image.mounted())
                GTEST_SKIP() << NameOf(kind) << ": " << image.why();
            const std::string folder = image.path() + "/DCIM";
            ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
            Names before;
            for (int i = 0; i < 12; ++i) {
                before.push_back("IMG_" + std::to_string(1000 + i) + ".JPG");
                WriteFileAt(folder + "/" + before.back(), before.back());
            }
            FileList list;
            ASSERT_EQ(korimba::testing::ListPath(list, folder, SortDirection::Ascending), 0);
            for (std::size_t i = 0; i < list.Count(); ++i)
                list.SetSelected(i, true);
            ASSERT_EQ(
                korimba::testing::RunInFolder(list, folder, "photo", 4).Count(RowAction::Move),
                12u);
            // On the image before the daemon dies: what it had not written
            // yet is lost with it (the undo's own moves may be). A FUSE
            // daemon writes what it holds when a folder of it is synced.
            for (const std::string& synced : {folder, image.path()}) {
                const int fd = open(synced.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                ASSERT_GE(fd, 0) << synced;
                EXPECT_EQ(fsync(fd), 0) << synced;
                close(fd);
            }

            int moves = 0;
            UndoOutcome cut;
            {
                const korimba::testing::ScopedFaultHook hook([&](platform::FaultPoint point) {
                    if (point == platform::FaultPoint::Move && ++moves == killAt) {
                        EXPECT_TRUE(image.KillDaemon());
                    }
                    return 0;
                });
                cut = korimba::testing::UndoInFolder(folder, true);
            }
            EXPECT_EQ(cut.ending, UndoEnding::FolderLost);
            EXPECT_EQ(cut.Back().files, static_cast<std::size_t>(killAt - 1));
            ASSERT_TRUE(image.Remount());

            const UndoOutcome rest = korimba::testing::UndoInFolder(folder, true);
            EXPECT_EQ(rest.ending, UndoEnding::Done);
            EXPECT_EQ(rest.Count(UndoAction::Fail) + rest.Count(UndoAction::NotTheFile) +
                          rest.Count(UndoAction::Gone),
                      0u);
            EXPECT_EQ(rest.Back().files, 12u);
            for (const std::string& name : before)
                EXPECT_EQ(ReadFileAt(folder + "/" + name), name);
            const std::vector<RecordedRun> history = korimba::testing::HistoryIn(folder);
            ASSERT_FALSE(history.empty());
            EXPECT_TRUE(history.front().undone);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Mounted, RealFileSystemTest,
    ::testing::Values(
        FileSystemCase{ImageKind::ExfatFuse, true, platform::MoveWay::CheckThenRename, false},
        FileSystemCase{ImageKind::NtfsFuse, false, platform::MoveWay::LinkUnlink, false},
        FileSystemCase{ImageKind::NtfsIgnoreCase, true, platform::MoveWay::LinkUnlink, true},
        FileSystemCase{ImageKind::Sshfs, false, platform::MoveWay::LinkUnlink, false}),
    [](const ::testing::TestParamInfo<FileSystemCase>& info) {
        switch (info.param.kind) {
            case ImageKind::ExfatFuse:
                return std::string("ExfatFuse");
            case ImageKind::NtfsFuse:
                return std::string("NtfsFuse");
            case ImageKind::NtfsIgnoreCase:
                return std::string("NtfsIgnoreCase");
            case ImageKind::Sshfs:
                return std::string("Sshfs");
        }
        return std::string();
    });

}  // namespace
}  // namespace korimba
