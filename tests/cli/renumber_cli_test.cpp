// korimba-cli --renumber, --start and the extra orders, run in-process on
// small folders made for each rule.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "cli/command.h"
#include "cli/options.h"
#include "platform/fault_hook.h"
#include "tests/cli/golden.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace korimba::cli {
namespace {

using korimba::testing::ExpectGolden;
using korimba::testing::Masked;
using korimba::testing::ScopedEnv;
using korimba::testing::TempDir;
using Names = std::vector<std::string>;

// Keeps the two streams apart, so that a test can demand an empty stderr whatever stdout holds.
// The status stays -1 until a run has filled it in.
struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Takes over `file`: it is closed here, so the caller must not touch it again. Closing a tmpfile
// also deletes it.
std::string ReadBack(std::FILE* file) {
    std::string text;
    // The writer left the position at the end of what it wrote; without going back, the first read
    // would find nothing.
    std::rewind(file);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    std::fclose(file);
    return text;
}

// `args` starts at the first option, without a program name. The run shares this process, so a
// fault hook or an environment variable set by a test reaches it.
Result Cli(const std::vector<std::string>& args) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Result result;
    result.status = ExitCode(RunCli(args, out, err));
    result.out = ReadBack(out);
    result.err = ReadBack(err);
    return result;
}

// The decisions of a JSON plan or outcome: its rows, counts and moves, which
// a preview and the run it foresees must share byte for byte.
std::string Decisions(const std::string& json) {
    // The slice starts at the rows and stops before whichever of the two later fields comes first.
    const std::size_t begin = json.find("\"rows\":");
    const std::size_t end = json.find(",\"undo_recorded\"");
    const std::size_t status = json.find(",\"exit_status\"");
    // A missing `undo_recorded` is no error and is not tested for: its npos is the greatest
    // size_t, so the min below then picks `exit_status` as the end.
    if (begin == std::string::npos || status == std::string::npos)
        return "no rows in: " + json;
    return json.substr(begin, std::min(end, status) - begin);
}

// A file with its own name as content and the modification time given.
void MakeFile(const TempDir& folder, const std::string& name, std::int64_t modified) {
    // With the name as content, a later Read tells which original file now sits under a name.
    folder.MakeFile(name, name, modified);
}

// Every test gets a fixture of its own, hence an empty state folder that no other test has written
// to.
class RenumberCliTest : public ::testing::Test {
  protected:
    TempDir state_;
    // Must be declared after `state_`: it is initialised from that folder's path, and it is
    // destroyed before the folder is.
    ScopedEnv stateHome_{"XDG_STATE_HOME", state_.path()};
};

TEST_F(RenumberCliTest, ThePlanForeseesTheRunAndUndoPutsEveryNameBack) {
    // In the first case a.jpg (250) falls third and becomes photo0003, so the old 0003 and 0004
    // move up to 0004 and 0005; b.jpg (450) becomes 0006, and the old 0005 and 0006 end as 0007
    // and 0008. In the chain, name order is img1, img10, img2: img10 wants img2's name while img2
    // wants img3, so img2 has to leave first.
    const struct {
        const char* what;
        std::vector<std::pair<const char*, std::int64_t>> files;  // name, modification time
        std::vector<std::string> options;
        // Expected of the preview and of the run alike: a target that is held already gives 1 in
        // the preview.
        int status;
        // Compared with the folder's listing, so it is written in sorted order, not in the order
        // of the rows.
        Names after;
    } cases[] = {
        {"two new photos among numbered ones, by modification time",
         {{"photo0001.jpg", 100},
          {"photo0002.jpg", 200},
          {"a.jpg", 250},
          {"photo0003.jpg", 300},
          {"photo0004.jpg", 400},
          {"b.jpg", 450},
          {"photo0005.jpg", 500},
          {"photo0006.jpg", 600}},
         {"--name", "photo", "--sort", "mtime"},
         0,
         {"photo0001.jpg", "photo0002.jpg", "photo0003.jpg", "photo0004.jpg", "photo0005.jpg",
          "photo0006.jpg", "photo0007.jpg", "photo0008.jpg"}},
        {"a swap",
         {{"photo0001.jpg", 100}, {"photo0002.jpg", 200}},
         {"--name", "photo", "--sort", "name", "--descending"},
         0,
         {"photo0001.jpg", "photo0002.jpg"}},
        {"natural order keeps img10 last",
         {{"img1.jpg", 300}, {"img2.jpg", 200}, {"img10.jpg", 100}},
         {"--name", "img", "--digits", "1", "--sort", "natural"},
         0,
         {"img1.jpg", "img2.jpg", "img3.jpg"}},
        {"name order puts img10 second: a chain",
         {{"img1.jpg", 300}, {"img2.jpg", 200}, {"img10.jpg", 100}},
         {"--name", "img", "--digits", "1", "--sort", "name"},
         0,
         {"img1.jpg", "img2.jpg", "img3.jpg"}},
        {"every file in place from a start",
         {{"p05.png", 1}, {"p06.png", 2}},
         {"--name", "p", "--digits", "2", "--start", "5", "--sort", "mtime"},
         0,
         {"p05.png", "p06.png"}},
        {"a target held by a file that is not selected",
         {{"photo0001.jpg", 100}, {"new.jpg", 50}},
         {"--name", "photo", "--sort", "mtime", "--only", "new*"},
         1,
         {"new.jpg", "photo0001.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        Names before;
        for (const auto& [name, modified] : c.files) {
            MakeFile(folder, name, modified);
            before.push_back(name);
        }
        // The table lists files in whatever order suits the case, while the listing they are
        // compared with is sorted.
        std::sort(before.begin(), before.end());
        std::vector<std::string> args = {"--renumber", "--json"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(folder.path());

        const Result plan = Cli(args);
        EXPECT_EQ(plan.status, c.status) << plan.out << plan.err;
        EXPECT_EQ(folder.Names(), before) << "the preview changed the folder";

        // The only difference between the two command lines, so a difference in their decisions
        // can come only from executing.
        args.push_back("--execute");
        const Result run = Cli(args);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_EQ(Decisions(run.out), Decisions(plan.out));
        EXPECT_EQ(folder.Names(), c.after);
        EXPECT_EQ(run.err, "");

        // Undo is asked for in every case, also where the run moved nothing (files in place, or a
        // held target); it must succeed there too and leave the names alone.
        const Result undo = Cli({"--undo", "--execute", folder.path()});
        EXPECT_EQ(undo.status, 0) << undo.out << undo.err;
        EXPECT_EQ(folder.Names(), before);
        // Names alone cannot prove an undo: after the swap the folder lists the same two names as
        // before, and only the contents show which file is which.
        for (const std::string& name : before)
            EXPECT_EQ(folder.Read(name), name);
    }
}

// Leaves out `--renumber`. The later file is made first, so the numbers must follow the
// modification times: a.jpg (100) gets p0000 and b.jpg (200) p0001.
TEST_F(RenumberCliTest, TheOrdinaryRunNumbersFromTheStartToo) {
    TempDir folder;
    MakeFile(folder, "b.jpg", 200);
    MakeFile(folder, "a.jpg", 100);
    const Result run = Cli(
        {"--name", "p", "--start", "0", "--sort", "mtime", "--execute", "--json", folder.path()});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    ExpectGolden("start_zero.json", Masked(run.out, folder.path()));
    EXPECT_EQ(folder.Read("p0000.jpg"), "a.jpg");
    EXPECT_EQ(folder.Read("p0001.jpg"), "b.jpg");
}

TEST_F(RenumberCliTest, AMoveThatFailsStopsTheRunAndSaysWhereEachFileIs) {
    TempDir folder;
    MakeFile(folder, "photo0001.jpg", 100);
    MakeFile(folder, "photo0002.jpg", 200);
    // The swap: park photo0002, photo0001 -> photo0002, the parked file ->
    // photo0001. The second move fails.
    int moves = 0;
    // The && stops before the increment at other fault points, so only moves are counted. Just the
    // move that finds the count at 1, the second, gets EIO; later ones pass, which lets the parked
    // file be put back.
    platform::SetFaultHookForTesting([&moves](platform::FaultPoint point) {
        return point == platform::FaultPoint::Move && moves++ == 1 ? EIO : 0;
    });
    const Result run = Cli({"--renumber", "--name", "photo", "--sort", "mtime", "--descending",
                            "--execute", folder.path()});
    // The hook refers to this variable. Without the reset, the count would go on from the first
    // run and no move of the second would find it at 1. The second run also relies on the first
    // having left both files under their names.
    moves = 0;
    const Result json = Cli({"--renumber", "--name", "photo", "--sort", "mtime", "--descending",
                             "--execute", "--json", folder.path()});
    // The hook holds a reference to the local `moves`, so it has to be gone before this test
    // returns.
    platform::SetFaultHookForTesting({});

    EXPECT_EQ(run.status, 1);
    ExpectGolden("renumber_move_failed.txt", Masked(run.out, folder.path()));
    EXPECT_EQ(json.status, 1);
    ExpectGolden("renumber_move_failed.json", Masked(json.out, folder.path()));
    EXPECT_EQ(folder.Names(), (Names{"photo0001.jpg", "photo0002.jpg"}));
    // The listing would be the same after a completed swap; the content shows that the files were
    // not exchanged.
    EXPECT_EQ(folder.Read("photo0001.jpg"), "photo0001.jpg");
}

TEST(RenumberOptionsTest, ReadsTheNewOptionsAndRefusesWhatCannotBeMeant) {
    const auto parsed =
        ParseOptions({"--renumber", "--start", "0", "--sort=natural", "--name", "p", "pics"});
    // Asserted first, because std::get throws when the variant holds the other type.
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    const Options& options = std::get<Options>(parsed);
    EXPECT_TRUE(options.renumber);
    EXPECT_EQ(options.start, 0);
    EXPECT_EQ(options.sortOrder, SortOrder::Natural);
    // The greatest start accepted; one more, 1000000000, is among the refused below.
    EXPECT_EQ(std::get<Options>(ParseOptions({"--start=999999999"})).start, 999999999);
    EXPECT_EQ(std::get<Options>(ParseOptions({"--sort", "mtime"})).sortOrder, SortOrder::Modified);
    EXPECT_EQ(std::get<Options>(ParseOptions({"--sort", "taken"})).sortOrder, SortOrder::Taken);
    EXPECT_EQ(std::get<Options>(ParseOptions({})).start, 1);
    EXPECT_FALSE(std::get<Options>(ParseOptions({})).renumber);

    // Covers values out of range, not plain digits, empty or absent, a value given to a flag that
    // takes none, a sort name in the wrong case, and options that do not go with `--undo`.
    const std::vector<std::vector<std::string>> refused = {
        {"--start", "-1"},
        {"--start", "1000000000"},
        {"--start", "1e3"},
        {"--start", ""},
        {"--start"},
        {"--renumber=yes"},
        {"--sort", "Natural"},
        {"--undo", "--renumber"},
        {"--undo", "--start", "2"},
    };
    for (const auto& args : refused) {
        const auto result = ParseOptions(args);
        ASSERT_TRUE(std::holds_alternative<UsageError>(result)) << ::testing::PrintToString(args);
        // The message has to fit on one line.
        EXPECT_EQ(std::get<UsageError>(result).message.find('\n'), std::string::npos);
    }
    // The help that tells of these options is golden/help.txt (CliTest.HelpAndVersion).
}

}  // namespace
}  // namespace korimba::cli
