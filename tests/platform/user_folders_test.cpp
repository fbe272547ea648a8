/*
 * Checks where the per-user folders are looked up and how private folders are made. The lookups
 * read the environment, so each row sets the variables through ScopedEnv before it asks.
 */
#include "platform/user_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace korimba::platform {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

TEST(UserFolders, ConfigAndStateHomesFollowXdgThenHome) {
    // An unset, empty or relative XDG value falls back to HOME, and the slash that ends "/home/u/"
    // is not doubled in the result.
    const struct {
        const char* xdg;
        const char* home;
        const char* config;
        const char* state;
    } cases[] = {
        {"/x", "/home/u", "/x", "/x"},
        {nullptr, "/home/u", "/home/u/.config", "/home/u/.local/state"},
        {"", "/home/u", "/home/u/.config", "/home/u/.local/state"},
        // relative values are ignored
        {"relative/x", "/home/u/", "/home/u/.config", "/home/u/.local/state"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        ScopedEnv config("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv state("XDG_STATE_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(UserConfigHome(), c.config);
        EXPECT_EQ(UserStateHome(), c.state);
    }
}

TEST(UserFolders, PrivateFoldersAreMadeWithTheirParentsAndNeverOverAFile) {
    TempDir dir;
    ASSERT_TRUE(MakePrivateFolders(dir / "a/b/korimba"));
    // The parents made on the way are as private as the last folder.
    for (const char* folder : {"a", "a/b", "a/b/korimba"}) {
        struct stat st {};
        ASSERT_EQ(stat((dir / folder).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    // Folders already there count as success, but a regular file in the way gives ENOTDIR and an
    // empty path ENOENT.
    EXPECT_TRUE(MakePrivateFolders(dir / "a/b/korimba"));
    dir.MakeFile("file");
    EXPECT_FALSE(MakePrivateFolders(dir / "file/korimba"));
    EXPECT_EQ(ErrnoOf(MakePrivateFolders(dir / "file")), ENOTDIR);
    EXPECT_EQ(ErrnoOf(MakePrivateFolders("")), ENOENT);
}

}  // namespace
}  // namespace korimba::platform
