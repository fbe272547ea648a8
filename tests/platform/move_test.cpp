/*
 * Checks that a move within a folder refuses a taken name, whichever way the file system allows:
 * renameat2 with its no-replace flag, a link followed by an unlink, or a check before a plain
 * rename. MoveNoReplace does a single move, while NoReplaceMover remembers the way it learnt for
 * the moves that follow. The fallbacks are reached through the fault hook, which answers with an
 * errno to fail a step or 0 to let it run. The hook outlives the test that sets it, so it has to
 * be cleared again. The last tests cover names that differ only in case.
 */
#include "platform/move.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/fault_hook.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace korimba::platform {
namespace {

using korimba::testing::TempDir;

// Gives each test a folder of its own in which a file's content tells it apart after a move. dir_
// is declared after tmp_, so it is destroyed first.
class MoveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tmp_.MakeFile("a.jpg", "A");
        tmp_.MakeFile("b.jpg", "B");
        tmp_.MakeDir("folder");
        dir_ = Directory::Open(tmp_.path()).value();
        ASSERT_TRUE(dir_.isOpen());
    }
    TempDir tmp_;
    Directory dir_;
};

TEST_F(MoveTest, RenamesToAFreeName) {
    EXPECT_EQ(ErrnoOf(MoveNoReplace(dir_, "a.jpg", "photo0001.jpg")), 0);
    EXPECT_FALSE(tmp_.Exists("a.jpg"));
    EXPECT_EQ(tmp_.Read("photo0001.jpg"), "A");
}

TEST_F(MoveTest, NeverReplacesAnExistingFileOrFolder) {
    EXPECT_EQ(ErrnoOf(MoveNoReplace(dir_, "a.jpg", "b.jpg")), EEXIST);
    // A plain rename would answer EISDIR here and would silently replace b.jpg above; EEXIST for
    // both shows that the taken name itself is what stops the move.
    EXPECT_EQ(ErrnoOf(MoveNoReplace(dir_, "a.jpg", "folder")), EEXIST);
    EXPECT_EQ(tmp_.Read("a.jpg"), "A");
    EXPECT_EQ(tmp_.Read("b.jpg"), "B");
}

TEST_F(MoveTest, ReportsAMissingSourceAndAnOverlongName) {
    EXPECT_EQ(ErrnoOf(MoveNoReplace(dir_, "gone.jpg", "c.jpg")), ENOENT);
    // 256 bytes is one more than the 255 that common Linux file systems allow in a name.
    EXPECT_EQ(ErrnoOf(MoveNoReplace(dir_, "a.jpg", std::string(256, 'x'))), ENAMETOOLONG);
    EXPECT_EQ(tmp_.Read("a.jpg"), "A");
}

// Renaming needs write permission on the folder, not on the file. The lambda answers with text
// that is empty on success, and the parent checks it.
TEST_F(MoveTest, ReadOnlyFolderRefusesTheMove) {
    // Root writes into read-only folders: the move goes to a child that is not root.
    const auto failure = korimba::testing::RunInChild(
        [&]() -> std::string {
            if (chmod(tmp_.path().c_str(), 0555) != 0)
                return "chmod failed";
            const int error = ErrnoOf(MoveNoReplace(dir_, "a.jpg", "c.jpg"));
            // Put back before the result is returned, so the folder is writable again whatever the
            // move answered.
            chmod(tmp_.path().c_str(), 0755);
            return error == EACCES ? "" : "expected EACCES, got " + std::to_string(error);
        },
        korimba::testing::Privileges::DropRoot, tmp_.path());
    if (!failure)
        GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_EQ(*failure, "");
    EXPECT_EQ(tmp_.Read("a.jpg"), "A");
}

TEST_F(MoveTest, MovesALinkItselfNotItsTarget) {
    ASSERT_EQ(symlink("a.jpg", (tmp_ / "link.jpg").c_str()), 0);
    EXPECT_EQ(ErrnoOf(MoveNoReplace(dir_, "link.jpg", "renamed.jpg")), 0);
    EXPECT_EQ(tmp_.Read("a.jpg"), "A");
    char target[64] = {};
    ASSERT_GT(readlink((tmp_ / "renamed.jpg").c_str(), target, sizeof target - 1), 0);
    // The link's text is unchanged by the move, so it is the link that got the new name.
    EXPECT_STREQ(target, "a.jpg");
}

TEST_F(MoveTest, ChangesOnlyTheCaseOfAName) {
    EXPECT_EQ(ErrnoOf(MoveNoReplace(dir_, "a.jpg", "A.JPG")), 0);
    EXPECT_EQ(tmp_.Read("A.JPG"), "A");
}

// Makes the file system refuse what a test names, as exfat-fuse or ntfs-3g
// would, and counts what the move asked for.
class RefusingFolder {
  public:
    RefusingFolder(bool refuseFlag, bool refuseLinks) {
        // The hook holds a pointer to this object, which is why copying is deleted and the
        // destructor clears it. Steps are counted even when they are let through. EINVAL is the
        // usual answer to an unsupported rename flag, EPERM that of a file system without hard
        // links.
        SetFaultHookForTesting([this, refuseFlag, refuseLinks](FaultPoint point) {
            switch (point) {
                case FaultPoint::RenameNoReplace:
                    ++flagAsked;
                    return refuseFlag ? EINVAL : 0;
                case FaultPoint::Link:
                    ++linkAsked;
                    return refuseLinks ? EPERM : 0;
                default:
                    return 0;
            }
        });
    }
    ~RefusingFolder() { SetFaultHookForTesting(nullptr); }
    RefusingFolder(const RefusingFolder&) = delete;
    RefusingFolder& operator=(const RefusingFolder&) = delete;

    int flagAsked = 0;
    int linkAsked = 0;
};

struct WayCase {
    const char* label;
    bool refuseFlag;
    bool refuseLinks;
    MoveWay way;
    const char* refusedBy;  // the call that finds a taken name, once the way is learnt
};

class MoveWayTest : public ::testing::TestWithParam<WayCase> {};

TEST_P(MoveWayTest, LearnsTheWayOnceAndNeverReplaces) {
    const WayCase& c = GetParam();
    TempDir tmp;
    // Each file contains its own first name, so the reads at the end tell which file ended up
    // where.
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "taken.jpg"})
        tmp.MakeFile(name, name);
    const Directory dir = Directory::Open(tmp.path()).value();
    ASSERT_TRUE(dir.isOpen());
    // In place before the first move, because that is the move from which the mover learns.
    RefusingFolder folder(c.refuseFlag, c.refuseLinks);
    NoReplaceMover mover(dir);

    EXPECT_EQ(ErrnoOf(mover.Move("a.jpg", "p1.jpg")), 0);
    EXPECT_EQ(mover.way(), c.way);
    // Counted after the first move, since learning may have to ask the ways that are refused. With
    // both refused, it tries the flag, then the link, and settles on the check; later moves must
    // leave both counts as they are.
    const int flagAfterFirst = folder.flagAsked;
    const int linkAfterFirst = folder.linkAsked;
    const Result<void> refused = mover.Move("b.jpg", "taken.jpg");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code(), EEXIST);
    // The call named in the error proves which way met the taken name; the code EEXIST is the same
    // for all three.
    EXPECT_STREQ(refused.error().call(), c.refusedBy);
    EXPECT_EQ(ErrnoOf(mover.Move("c.jpg", "p3.jpg")), 0);
    EXPECT_EQ(ErrnoOf(mover.Move("gone.jpg", "p4.jpg")), ENOENT);

    // Once learnt, a refused way is not asked again.
    if (c.way != MoveWay::RenameNoReplace) {
        EXPECT_EQ(folder.flagAsked, flagAfterFirst);
    }
    if (c.way == MoveWay::CheckThenRename) {
        EXPECT_EQ(folder.linkAsked, linkAfterFirst);
    }
    // The old names a.jpg and c.jpg must be gone, which for the link way means that the unlink
    // happened too.
    EXPECT_EQ(tmp.Names(), (std::vector<std::string>{"b.jpg", "p1.jpg", "p3.jpg", "taken.jpg"}));
    EXPECT_EQ(tmp.Read("taken.jpg"), "taken.jpg");
    EXPECT_EQ(tmp.Read("b.jpg"), "b.jpg");
    EXPECT_EQ(tmp.Read("p1.jpg"), "a.jpg");
    EXPECT_EQ(tmp.Read("p3.jpg"), "c.jpg");
}

TEST_P(MoveWayTest, ChangesCaseOnlyWhereNoOtherEntryHasTheName) {
    // On this (case-sensitive) folder two entries differing in case are two
    // files: the move between them fails whatever way the folder takes, and a
    // case change with no twin is an ordinary move.
    const WayCase& c = GetParam();
    TempDir tmp;
    tmp.MakeFile("Photo0001.jpg", "P");
    // Both names are hard links to one file, the hardest case. Comparing inodes would take the
    // target for the source itself, and a plain rename between two links to the same file does
    // nothing yet reports success.
    ASSERT_EQ(link((tmp / "Photo0001.jpg").c_str(), (tmp / "photo0001.jpg").c_str()), 0);
    tmp.MakeFile("lone.jpg", "L");
    const Directory dir = Directory::Open(tmp.path()).value();
    ASSERT_TRUE(dir.isOpen());
    RefusingFolder folder(c.refuseFlag, c.refuseLinks);
    EXPECT_EQ(ErrnoOf(MoveNoReplace(dir, "Photo0001.jpg", "photo0001.jpg")), EEXIST);
    EXPECT_EQ(ErrnoOf(MoveNoReplace(dir, "lone.jpg", "LONE.jpg")), 0);
    EXPECT_EQ(tmp.Names(),
              (std::vector<std::string>{"LONE.jpg", "Photo0001.jpg", "photo0001.jpg"}));
}

// The labels become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Ways, MoveWayTest,
    ::testing::Values(WayCase{"Flag", false, false, MoveWay::RenameNoReplace, "renameat2"},
                      WayCase{"LinkUnlink", true, false, MoveWay::LinkUnlink, "linkat"},
                      WayCase{"CheckThenRename", true, true, MoveWay::CheckThenRename, "fstatat"}),
    [](const ::testing::TestParamInfo<WayCase>& info) { return std::string(info.param.label); });

TEST(MoveWayLearningTest, AnExistingTargetFirstTeachesNothing) {
    // On exfat-fuse the kernel answers EEXIST for a taken name before the
    // file system can refuse the flag or the link; the next free name must
    // still find the way that works.
    TempDir tmp;
    for (const char* name : {"a.jpg", "b.jpg", "taken.jpg"})
        tmp.MakeFile(name, name);
    const Directory dir = Directory::Open(tmp.path()).value();
    ASSERT_TRUE(dir.isOpen());
    int flagCalls = 0;
    // The first try of the flag answers EEXIST, later ones EINVAL, and links get EPERM. So the
    // first move fails with the way still Unknown, and the second goes past flag and link to the
    // check.
    SetFaultHookForTesting([&flagCalls](FaultPoint point) {
        if (point == FaultPoint::RenameNoReplace)
            return ++flagCalls == 1 ? EEXIST : EINVAL;
        return point == FaultPoint::Link ? EPERM : 0;
    });
    NoReplaceMover mover(dir);
    const int first = ErrnoOf(mover.Move("b.jpg", "taken.jpg"));
    const MoveWay afterFirst = mover.way();
    const int second = ErrnoOf(mover.Move("a.jpg", "p1.jpg"));
    // Cleared before the results are checked, as the hook refers to the local flagCalls.
    SetFaultHookForTesting(nullptr);
    EXPECT_EQ(first, EEXIST);
    EXPECT_EQ(afterFirst, MoveWay::Unknown);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(mover.way(), MoveWay::CheckThenRename);
    EXPECT_EQ(tmp.Names(), (std::vector<std::string>{"b.jpg", "p1.jpg", "taken.jpg"}));
    EXPECT_EQ(tmp.Read("taken.jpg"), "taken.jpg");
}

TEST(CaseOnlyMoveTest, TheNamesDecideWhenTheTargetIsTheFileItself) {
    // A folder that ignores case finds the file itself under the new
    // spelling; the caller's view of the folder says whether another entry
    // holds that name.
    struct Case {
        const char* label;
        bool otherEntry;
        int expected;
    };
    // No twin exists on disk in either case: the callback's answer alone decides between going
    // ahead and EEXIST.
    for (const Case& c : {Case{"alone", false, 0}, Case{"twin", true, EEXIST}}) {
        TempDir tmp;
        tmp.MakeFile("a.jpg", "A");
        const Directory dir = Directory::Open(tmp.path()).value();
        ASSERT_TRUE(dir.isOpen());
        // Stand in for a case-insensitive folder: every way reports the
        // target as existing.
        SetFaultHookForTesting(
            [](FaultPoint point) { return point == FaultPoint::RenameNoReplace ? EEXIST : 0; });
        std::string askedTo, askedFrom;
        // The wanted name comes first and the present one second. Both are strings, so swapped
        // arguments would compile; the checks below on askedTo and askedFrom catch that.
        NoReplaceMover mover(dir, [&](const std::string& to, const std::string& from) {
            askedTo = to;
            askedFrom = from;
            return c.otherEntry;
        });
        EXPECT_EQ(ErrnoOf(mover.Move("a.jpg", "A.JPG")), c.expected) << c.label;
        SetFaultHookForTesting(nullptr);
        EXPECT_EQ(askedTo, "A.JPG");
        EXPECT_EQ(askedFrom, "a.jpg");
        EXPECT_EQ(tmp.Exists("A.JPG"), c.expected == 0) << c.label;
        EXPECT_EQ(tmp.Read(c.expected == 0 ? "A.JPG" : "a.jpg"), "A");
    }
}

TEST(CaseOnlyMoveTest, ANameThatDiffersBeyondCaseIsNeverTakenForTheFileItself) {
    TempDir tmp;
    tmp.MakeFile("a.jpg", "A");
    tmp.MakeFile("b.jpg", "B");
    const Directory dir = Directory::Open(tmp.path()).value();
    ASSERT_TRUE(dir.isOpen());
    bool asked = false;
    // Its answer would mean that no other entry holds the name and so allow the move over b.jpg.
    // The mover must therefore compare the names before it asks.
    NoReplaceMover mover(dir, [&](const std::string&, const std::string&) {
        asked = true;
        return false;
    });
    EXPECT_EQ(ErrnoOf(mover.Move("a.jpg", "b.jpg")), EEXIST);
    EXPECT_FALSE(asked);
    EXPECT_EQ(tmp.Read("b.jpg"), "B");
}

TEST(CaseOnlyMoveTest, FolderScanFindsOtherSpellingsIgnoringCase) {
    TempDir tmp;
    tmp.MakeFile("Été.jpg");
    tmp.MakeFile("x.jpg");
    const Directory dir = Directory::Open(tmp.path()).value();
    ASSERT_TRUE(dir.isOpen());
    // The second argument is the name looked for, the third the entry to leave out. É and é match,
    // so case is folded beyond ASCII.
    EXPECT_TRUE(FolderHasOtherEntryNamed(dir, "éTÉ.JPG", "x.jpg").value());
    // The only match is the entry left out, so there is no other one.
    EXPECT_FALSE(FolderHasOtherEntryNamed(dir, "éTÉ.JPG", "Été.jpg").value());
    // Only case is ignored: "ete" without accents is a different name.
    EXPECT_FALSE(FolderHasOtherEntryNamed(dir, "ete.jpg", "x.jpg").value());

    // A folder not read to its end cannot tell that no entry has the name.
    SetFaultHookForTesting(
        [](FaultPoint point) { return point == FaultPoint::ReadEntry ? EIO : 0; });
    const Result<bool> unread = FolderHasOtherEntryNamed(dir, "ete.jpg", "x.jpg");
    SetFaultHookForTesting(nullptr);
    ASSERT_FALSE(unread.ok());
    EXPECT_EQ(unread.error().code(), EIO);
    EXPECT_STREQ(unread.error().call(), "readdir");
}

}  // namespace
}  // namespace korimba::platform
