/*
 * Opens files by name inside an open Directory and checks what comes back: byte ranges for a
 * regular file, an errno value for whatever cannot be opened as one. Each test fills a TempDir,
 * opens it as a Directory and stops if that fails, because ReadOnlyFile::Open is handed the
 * dereferenced result.
 */
#include "platform/read_only_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/directory.h"
#include "tests/support/temp_dir.h"

namespace korimba::platform {
namespace {

using korimba::testing::TempDir;

TEST(ReadOnlyFileTest, ReadsRangesOfAFileOfTheFolder) {
    TempDir tmp;
    tmp.MakeFile("a.bin", "0123456789");
    ASSERT_EQ(symlink("a.bin", (tmp / "link").c_str()), 0);
    const Result<Directory> dir = Directory::Open(tmp.path());
    ASSERT_TRUE(dir.ok());

    // The file holds ten bytes, so ReadAt(7, 100) has 10 - 7 = 3 left to give. An offset at or
    // past the end is an empty read and not a failure.
    for (const char* name : {"a.bin", "link"}) {  // a link is read as its file
        SCOPED_TRACE(name);
        const Result<ReadOnlyFile> file = ReadOnlyFile::Open(*dir, name);
        ASSERT_TRUE(file.ok());
        EXPECT_EQ(file->size(), 10u);
        EXPECT_EQ(*file->ReadAt(0, 4), "0123");
        EXPECT_EQ(*file->ReadAt(7, 100), "789");  // fewer at the end
        EXPECT_EQ(*file->ReadAt(10, 5), "");
        EXPECT_EQ(*file->ReadAt(1'000'000, 5), "");
    }
}

TEST(ReadOnlyFileTest, OnlyRegularFilesOpenAndNothingWaits) {
    TempDir tmp;
    tmp.MakeDir("sub");
    ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0600), 0);  // no writer: must not block
    ASSERT_EQ(symlink("gone", (tmp / "dangling").c_str()), 0);
    const Result<Directory> dir = Directory::Open(tmp.path());
    ASSERT_TRUE(dir.ok());
    // Something that exists but is no regular file gives EINVAL; a name that leads nowhere, the
    // dangling link included, gives ENOENT.
    const struct {
        const char* name;
        int error;
    } cases[] = {{"sub", EINVAL}, {"fifo", EINVAL}, {"dangling", ENOENT}, {"missing", ENOENT}};
    for (const auto& c : cases) {
        const Result<ReadOnlyFile> file = ReadOnlyFile::Open(*dir, c.name);
        ASSERT_FALSE(file.ok()) << c.name;
        EXPECT_EQ(file.error().code(), c.error) << c.name;
    }
}

}  // namespace
}  // namespace korimba::platform
