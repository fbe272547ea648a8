#include "platform/move.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/directory.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace korimba::platform {
namespace {

using korimba::testing::TempDir;

class MoveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tmp_.MakeFile("a.jpg", "A");
        tmp_.MakeFile("b.jpg", "B");
        tmp_.MakeDir("folder");
        int error = 0;
        dir_ = Directory::Open(tmp_.path(), error);
        ASSERT_TRUE(dir_.isOpen());
    }
    TempDir tmp_;
    Directory dir_;
};

TEST_F(MoveTest, RenamesToAFreeName) {
    EXPECT_EQ(MoveNoReplace(dir_, "a.jpg", "photo0001.jpg"), 0);
    EXPECT_FALSE(tmp_.Exists("a.jpg"));
    EXPECT_EQ(tmp_.Read("photo0001.jpg"), "A");
}

TEST_F(MoveTest, NeverReplacesAnExistingFileOrFolder) {
    EXPECT_EQ(MoveNoReplace(dir_, "a.jpg", "b.jpg"), EEXIST);
    EXPECT_EQ(MoveNoReplace(dir_, "a.jpg", "folder"), EEXIST);
    EXPECT_EQ(tmp_.Read("a.jpg"), "A");
    EXPECT_EQ(tmp_.Read("b.jpg"), "B");
}

TEST_F(MoveTest, ReportsAMissingSourceAndAnOverlongName) {
    EXPECT_EQ(MoveNoReplace(dir_, "gone.jpg", "c.jpg"), ENOENT);
    EXPECT_EQ(MoveNoReplace(dir_, "a.jpg", std::string(256, 'x')), ENAMETOOLONG);
    EXPECT_EQ(tmp_.Read("a.jpg"), "A");
}

TEST_F(MoveTest, ReadOnlyFolderRefusesTheMove) {
    // Root writes into read-only folders: the move goes to a child that is not root.
    const auto failure = korimba::testing::RunInChild(
        [&]() -> std::string {
            if (chmod(tmp_.path().c_str(), 0555) != 0)
                return "chmod failed";
            const int error = MoveNoReplace(dir_, "a.jpg", "c.jpg");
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
    EXPECT_EQ(MoveNoReplace(dir_, "link.jpg", "renamed.jpg"), 0);
    EXPECT_EQ(tmp_.Read("a.jpg"), "A");
    char target[64] = {};
    ASSERT_GT(readlink((tmp_ / "renamed.jpg").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "a.jpg");
}

TEST_F(MoveTest, ChangesOnlyTheCaseOfAName) {
    EXPECT_EQ(MoveNoReplace(dir_, "a.jpg", "A.JPG"), 0);
    EXPECT_EQ(tmp_.Read("A.JPG"), "A");
}

}  // namespace
}  // namespace korimba::platform
