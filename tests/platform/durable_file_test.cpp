#include "platform/durable_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/fault_hook.h"
#include "tests/support/temp_dir.h"

namespace korimba::platform {
namespace {

using korimba::testing::TempDir;

// A record holds exactly what was appended, whether it fit the room set
// aside or the file had to grow (once, or again and again).
TEST(MappedFileTest, HoldsExactlyWhatWasAppendedAfterFinish) {
    const struct {
        const char* what;
        std::size_t reserve;
        std::vector<std::string> pieces;
    } cases[] = {
        {"less than the room", 100, {"head\n", "line\n"}},
        {"exactly the room", 10, {"head\n", "line\n"}},
        {"grows once", 8, {"head\n", "line\n"}},
        {"grows several times", 1, {"a", std::string(50, 'b'), std::string(5000, 'c'), "d"}},
        {"one piece larger than twice the room", 4, {std::string(100, 'x')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        Result<MappedFile> file = MappedFile::CreateNew(tmp / "1.run");
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->Reserve(c.reserve));
        std::string expected;
        for (const std::string& piece : c.pieces) {
            ASSERT_TRUE(file->Append(piece));
            expected += piece;
        }
        ASSERT_TRUE(file->Finish());
        EXPECT_EQ(tmp.Read("1.run"), expected);
    }
}

// A record is always a new file: a name that is taken, even by a link, is
// left as it was.
TEST(MappedFileTest, CreateNewNeverOpensANameThatIsTaken) {
    TempDir tmp;
    tmp.MakeFile("target", "keep");
    tmp.MakeFile("1.run", "older record");
    ASSERT_EQ(symlink("target", (tmp / "2.run").c_str()), 0);
    for (const char* name : {"1.run", "2.run"}) {
        SCOPED_TRACE(name);
        const Result<MappedFile> file = MappedFile::CreateNew(tmp / name);
        ASSERT_FALSE(file);
        EXPECT_EQ(file.error().code(), EEXIST);
    }
    EXPECT_EQ(tmp.Read("1.run"), "older record");
    EXPECT_EQ(tmp.Read("target"), "keep");
}

TEST(MappedFileTest, AWriteFailureLeavesTheBytesBeforeIt) {
    TempDir tmp;
    Result<MappedFile> file = MappedFile::CreateNew(tmp / "1.run");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->Reserve(64));
    ASSERT_TRUE(file->Append("kept\n"));
    SetFaultHookForTesting(
        [](FaultPoint point) { return point == FaultPoint::RecordWrite ? ENOSPC : 0; });
    const Result<void> failed = file->Append("lost\n");
    SetFaultHookForTesting({});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code(), ENOSPC);
    ASSERT_TRUE(file->Finish());
    EXPECT_EQ(tmp.Read("1.run"), "kept\n");
}

// The undo's progress goes on after what an earlier undo wrote, and never
// through a link (someone else's file would get the lines).
TEST(AppendFileTest, AppendsAfterWhatIsThereAndNeverFollowsALink) {
    TempDir tmp;
    tmp.MakeFile("1.undo", "pass\n");
    {
        Result<AppendFile> file = AppendFile::Open(tmp / "1.undo");
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->Append("b 3\n"));
        ASSERT_TRUE(file->Sync());
    }
    EXPECT_EQ(tmp.Read("1.undo"), "pass\nb 3\n");

    Result<AppendFile> fresh = AppendFile::Open(tmp / "2.undo");
    ASSERT_TRUE(fresh);
    ASSERT_TRUE(fresh->Append("pass\n"));
    EXPECT_EQ(tmp.Read("2.undo"), "pass\n");

    tmp.MakeFile("target", "keep");
    ASSERT_EQ(symlink("target", (tmp / "3.undo").c_str()), 0);
    const Result<AppendFile> linked = AppendFile::Open(tmp / "3.undo");
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().code(), ELOOP);
    EXPECT_EQ(tmp.Read("target"), "keep");
}

}  // namespace
}  // namespace korimba::platform
