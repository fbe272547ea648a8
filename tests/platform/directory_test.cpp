/*
 * Runs the folder handle and the path helpers against the real file system, mostly inside a
 * temporary folder made for the one test. A handle comes from Directory::Open, after which names
 * are listed with ForEachName and looked up with StatusOf. The two can disagree on purpose, since
 * the listing tells what an entry is and the lookup what it leads to. The working directory is
 * state of the whole process, so the test that changes it also has to put it back.
 */
#include "platform/directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>

#include "platform/current_directory.h"
#include "platform/path.h"
#include "tests/support/temp_dir.h"

namespace korimba::platform {
namespace {

using korimba::testing::TempDir;

// Every name with what the directory says of it and what a look at the file
// tells, as the listing reads them.
struct Seen {
    Directory::NameType type;
    Directory::Status status;
};

// Pairs each listed name with a lookup made during the listing. name.data() carries no length, so
// this relies on the names ending in a null byte.
std::map<std::string, Seen> ListOf(const Directory& dir) {
    std::map<std::string, Seen> entries;
    EXPECT_TRUE(dir.ForEachName([&](std::string_view name, Directory::NameType type) {
        entries.emplace(std::string(name), Seen{type, dir.StatusOf(name.data()).value()});
    }));
    return entries;
}

TEST(DirectoryEnumeration, ReportsFilesFoldersAndLinksByWhatTheyPointTo) {
    TempDir tmp;
    tmp.MakeFile("a.txt", "12345");
    tmp.MakeFile(".hidden", "x");
    tmp.MakeDir("sub");
    // A relative link target is resolved from the link's own folder, so "sub" is found whatever
    // the working directory is.
    ASSERT_EQ(symlink("sub", (tmp / "link-to-dir").c_str()), 0);
    ASSERT_EQ(symlink("a.txt", (tmp / "link-to-file").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (tmp / "dangling").c_str()), 0);

    const Result<Directory> opened = Directory::Open(tmp.path());
    ASSERT_TRUE(opened);
    const Directory& dir = *opened;
    ASSERT_TRUE(dir.isOpen());
    const auto entries = ListOf(dir);

    // Two files, one folder and three links make six, the hidden file included.
    ASSERT_EQ(entries.size(), 6u);  // never "." or ".."
    using Kind = Directory::Kind;
    EXPECT_EQ(entries.at("a.txt").status.kind, Kind::File);
    EXPECT_EQ(entries.at("a.txt").status.size, 5u);
    EXPECT_EQ(entries.at(".hidden").status.kind, Kind::File);
    EXPECT_EQ(entries.at("sub").status.kind, Kind::Directory);
    EXPECT_EQ(entries.at("link-to-dir").type, Directory::NameType::Link);
    EXPECT_EQ(entries.at("link-to-dir").status.kind, Kind::Directory);
    EXPECT_EQ(entries.at("link-to-file").status.kind, Kind::File);
    EXPECT_EQ(entries.at("link-to-file").status.size, 5u);  // the target's size
    // A link that leads nowhere is still an entry and counts as a file. Only a name with no entry
    // is Missing, and that is a successful answer, not an error.
    EXPECT_EQ(entries.at("dangling").status.kind, Kind::File);
    EXPECT_EQ(dir.StatusOf("missing")->kind, Kind::Missing);
}

TEST(DirectoryEnumeration, SizesAreSixtyFourBit) {
    TempDir tmp;
    const std::string path = tmp / "big.bin";
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // ftruncate sets the length without writing data. The size lies above 2^32, so a 32-bit field
    // would show 705,032,704 instead.
    const bool sparse = ftruncate(fd, 5'000'000'000LL) == 0;
    // Closed before the skip, which returns from the test.
    close(fd);
    if (!sparse)
        GTEST_SKIP() << "this file system cannot hold a sparse 5 GB file";
    EXPECT_EQ(Directory::Open(tmp.path()).value().StatusOf("big.bin")->size, 5'000'000'000ULL);
}

TEST(DirectoryEnumeration, BirthTimeIsNotTheModificationTime) {
    TempDir tmp;
    tmp.MakeFile("old-mtime.txt", "", 86400);  // modified on 1970-01-02
    // 1'600'000'000 seconds is September 2020, so "just now" holds only on a machine whose clock
    // is later than that.
    const std::int64_t birth =
        Directory::Open(tmp.path()).value().StatusOf("old-mtime.txt")->birthTime;
    // Where the file system keeps birth times the file was born just now;
    // elsewhere the modification time stands in for it.
    EXPECT_TRUE(birth == 86400 || birth > 1'600'000'000) << birth;
}

TEST(DirectoryOpen, ReportsWhyAFolderCannotBeEntered) {
    TempDir tmp;
    tmp.MakeFile("file.txt");
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {tmp / "missing", ENOENT},
        {tmp / "file.txt", ENOTDIR},
        {"", ENOENT},
    };
    for (const auto& c : cases) {
        const Result<Directory> opened = Directory::Open(c.path);
        ASSERT_FALSE(opened) << c.path;
        EXPECT_EQ(opened.error().code(), c.error) << c.path;
        // ENOTDIR has to come from the opening call itself, not from a later attempt to list a
        // plain file.
        EXPECT_STREQ(opened.error().call(), "open") << c.path;
    }
}

TEST(DirectoryPath, IsAbsoluteWithoutTrailingSlashAndTheRootIsSlash) {
    TempDir tmp;
    EXPECT_EQ(Directory::Open("/").value().AbsolutePath(), "/");
    const Directory dir = Directory::Open(tmp.path()).value();
    char resolved[4096];
    // realpath resolves links in the temporary folder's own path, which AbsolutePath is expected
    // to have done too.
    ASSERT_NE(realpath(tmp.path().c_str(), resolved), nullptr);
    EXPECT_EQ(dir.AbsolutePath(), resolved);
}

TEST(CurrentDirectoryGuardTest, RestoresTheDirectoryEvenWhenItWasRenamed) {
    TempDir tmp;
    tmp.MakeDir("start");
    tmp.MakeDir("elsewhere");
    const std::string before = CurrentDirectory();
    {
        ASSERT_EQ(chdir((tmp / "start").c_str()), 0);
        {
            CurrentDirectoryGuard guard;
            ASSERT_EQ(chdir((tmp / "elsewhere").c_str()), 0);
            // The old path no longer exists when the guard ends, so going back by a remembered
            // path would fail; the guard has to find the folder itself.
            ASSERT_EQ(rename((tmp / "start").c_str(), (tmp / "moved").c_str()), 0);
        }
        char resolved[4096];
        ASSERT_NE(realpath((tmp / "moved").c_str(), resolved), nullptr);
        EXPECT_EQ(CurrentDirectory(), resolved);
    }
    // Later tests in this process would otherwise start in this test's folder.
    ASSERT_EQ(chdir(before.c_str()), 0);
}

TEST(ExecutablePathTest, NamesThisTestBinary) {
    const std::string path = ExecutablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_NE(path.find("korimba_platform_tests"), std::string::npos);
}

// Slashes are cut from the end until one character is left, so "///" gives "/" while "" stays
// empty. A backslash is an ordinary character and stops the cutting.
TEST(PathTest, WithoutTrailingSlashKeepsTheRootAndTheRest) {
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"/home/a/", "/home/a"},
        {"/home/a///", "/home/a"},
        {"/home/a", "/home/a"},
        {"/", "/"},
        {"///", "/"},
        {"", ""},
        {"a/", "a"},
        {"/a b/\\/", "/a b/\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithoutTrailingSlash(c.path), c.expected) << c.path;
}

}  // namespace
}  // namespace korimba::platform
