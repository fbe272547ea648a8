// What korimba-cli prints, shown by example: the built program is run on
// small folders made with fixed contents, and its whole output is compared
// with the files in tests/cli/golden/ (tests/cli/golden.h tells how, and
// how to rewrite them after a deliberate change).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/cli/golden.h"
#include "tests/support/sample_media.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

using korimba::testing::ExpectGolden;
using korimba::testing::Masked;
using korimba::testing::ReadWholeFile;
using korimba::testing::ScopedEnv;
using korimba::testing::TempDir;

struct Printed {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs korimba-cli with `args`, stdin from /dev/null and stdout and stderr
// into files under `io`.
Printed RunCli(const std::vector<std::string>& args, const TempDir& io) {
    std::vector<std::string> argv = {KORIMBA_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& a : argv)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    const std::string outPath = io / "out", errPath = io / "err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Printed printed;
    int status = 0;
    if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        printed.status = WEXITSTATUS(status);
    printed.out = ReadWholeFile(outPath);
    printed.err = ReadWholeFile(errPath);
    return printed;
}

class GoldenTest : public ::testing::Test {
  protected:
    // One command on the fixture folder (given last); its exit status is
    // checked, its whole output compared with the golden file.
    void Expect(const std::string& golden, std::vector<std::string> args, int status) {
        SCOPED_TRACE(golden);
        args.push_back(folder_.path());
        const Printed printed = RunCli(args, io_);
        EXPECT_EQ(printed.status, status) << printed.out << printed.err;
        EXPECT_EQ(printed.err, "");
        ExpectGolden(golden, Masked(printed.out, folder_.path()));
    }

    // Files whose sizes grow in the order given, so that --sort size lists
    // them so; every file holds its own name, and all share one date.
    void SizedFiles(const std::vector<std::string>& names) {
        for (std::size_t i = 0; i < names.size(); ++i)
            folder_.MakeFile(names[i], std::string(100 * (i + 1), '.') + names[i], 1700000000);
    }

    TempDir folder_;
    TempDir state_;
    TempDir io_;
    ScopedEnv locale_{"LC_ALL", "C.UTF-8"};
    ScopedEnv zone_{"TZ", "UTC"};
    ScopedEnv stateHome_{"XDG_STATE_HOME", state_.path()};
};

// A plan and the run it foresees, each row's word, the summary under it and
// the undo command; then the undo of that run, and the folder's history.
TEST_F(GoldenTest, PlanOutcomeUndoAndHistory) {
    // a.jpg fails (photo0001.jpg is still there), the next two move,
    // photo0004.jpg would keep its name and stops the run before z.jpg.
    SizedFiles({"a.jpg", "it's\n.png", "photo0001.jpg", "photo0004.jpg", "z.jpg"});
    const std::vector<std::string> options = {"--name", "photo", "--sort", "size"};
    std::vector<std::string> execute = options;
    execute.push_back("--execute");

    Expect("plan.txt", options, 3);
    Expect("outcome.txt", execute, 3);
    Expect("undo_plan.txt", {"--undo"}, 0);
    Expect("undo.json", {"--undo", "--execute", "--json"}, 0);
    Expect("history.txt", {"--history"}, 0);
}

// An executed run in JSON: a failed row with its error and reason, a name
// that is not UTF-8 with its exact bytes beside it, and the stop.
TEST_F(GoldenTest, RunInJson) {
    SizedFiles({"bad\xff.jpg", "\xE5\x86\x99\xE7\x9C\x9F.jpg", "p0003.jpg", "p0002.jpg"});
    Expect("run.json", {"--name", "p", "--sort", "size", "--execute", "--json"}, 3);
}

// A renumbering plan: files in place, a chain, a cycle through the
// temporary name, in text and in JSON.
TEST_F(GoldenTest, ResequencePlan) {
    const struct {
        const char* name;
        std::int64_t modified;
    } files[] = {
        {"photo0001.jpg", 100}, {"photo0003.jpg", 200}, {"photo0002.jpg", 300},
        {"new.jpg", 400},       {"photo0004.jpg", 500},
    };
    for (const auto& f : files)
        folder_.MakeFile(f.name, f.name, f.modified);
    const std::vector<std::string> options = {"--renumber", "--name", "photo", "--sort", "mtime"};
    Expect("renumber_plan.txt", options, 0);
    std::vector<std::string> json = options;
    json.push_back("--json");
    Expect("renumber_plan.json", json, 0);
}

// A renumbering that cannot be carried out: a folder holds a target. The
// executed plan says so row by row and renames nothing.
TEST_F(GoldenTest, ResequenceConflict) {
    const struct {
        const char* name;
        std::int64_t modified;
    } files[] = {
        {"photo0001.jpg", 100},
        {"photo0003.jpg", 200},
        {"photo0002.jpg", 300},
        {"new.jpg", 400},
    };
    for (const auto& f : files)
        folder_.MakeFile(f.name, f.name, f.modified);
    folder_.MakeDir("photo0005.jpg");
    const std::vector<std::string> names = folder_.Names();
    Expect("renumber_conflict.txt",
           {"--renumber", "--name", "photo", "--sort", "mtime", "--start", "2", "--execute"}, 1);
    EXPECT_EQ(folder_.Names(), names);
    for (const auto& f : files)
        EXPECT_EQ(folder_.Read(f.name), f.name);
}

// Photos and a movie ordered by when they were taken: a burst within one
// second, a movie's UTC time, and files without a capture time marked and
// listed last; in text, and a renumbering in JSON with each row's time.
TEST_F(GoldenTest, TakenOrder) {
    using korimba::testing::ExifTiff;
    using korimba::testing::Jpeg;
    const auto photo = [](const char* date, const char* subSeconds) {
        return Jpeg(ExifTiff({{"Exif.Photo.DateTimeOriginal", date},
                              {"Exif.Photo.SubSecTimeOriginal", subSeconds}}));
    };
    folder_.MakeFile("IMG_0002.jpg", photo("2023:05:01 10:00:00", "7"), 100);
    folder_.MakeFile("IMG_0001.jpg", photo("2023:05:01 10:00:00", "50"), 200);
    folder_.MakeFile("photo0003.jpg", photo("2023:04:30 18:00:00", "0"), 300);
    folder_.MakeFile("MOV_0003.mp4",
                     korimba::testing::Movie(korimba::testing::MovieHeader(3'765'747'600)), 400);
    folder_.MakeFile("notes.txt", "no time here", 500);
    folder_.MakeFile("cut.jpg", photo("2023:05:01 09:00:00", "").substr(0, 40), 50);
    Expect("taken_plan.txt", {"--name", "photo", "--sort", "taken"}, 0);
    Expect("taken_renumber.json",
           {"--renumber", "--name", "photo", "--sort", "taken", "--descending", "--json"}, 0);
}

// Groups in the order their photos were taken: a group takes the place of
// its earliest main file (a Live Photo's movie here), and its sidecars,
// never dated, follow it rather than go last with the undated files.
TEST_F(GoldenTest, CompanionFilesInTakenOrder) {
    const auto photo = [](const char* date) {
        return korimba::testing::Jpeg(
            korimba::testing::ExifTiff({{"Exif.Photo.DateTimeOriginal", date}}));
    };
    folder_.MakeFile("IMG_0001.JPG", photo("2023:05:01 11:00:00"), 100);
    folder_.MakeFile("IMG_0001.MOV",
                     korimba::testing::Movie(korimba::testing::MovieHeader(3'765'747'600)), 200);
    folder_.MakeFile("IMG_0001.AAE", "edits", 300);
    folder_.MakeFile("IMG_0002.JPG", photo("2023:05:01 10:00:00"), 400);
    folder_.MakeFile("IMG_0002.JPG.xmp", "<x:xmpmeta/>", 500);
    folder_.MakeFile("notes.txt", "no time here", 50);
    Expect("companions_taken_plan.txt", {"--name", "photo", "--sort", "taken"}, 0);
}

// A folder of photos with their companion files, by name: each group takes
// one number, its further members under its first main file; system files
// take none; --no-companions gives every file its own number.
TEST_F(GoldenTest, CompanionFiles) {
    for (const char* name :
         {"IMG_1234.CR2", "IMG_1234.CR2.xmp", "IMG_1234.JPG", "._IMG_1234.JPG",
          "IMG_1234_01.CR2.xmp", "IMG_4821.HEIC", "IMG_4821.MOV", "IMG_4821.AAE", "GX014839.MP4",
          "GX014839.THM", "GL014839.LRV", "C0001.MP4", "C0001M01.XML", "IMG_5000.JPG",
          "IMG_5000.HEIC", ".DS_Store", "Thumbs.db", "notes.txt"})
        folder_.MakeFile(name, name, 1700000000);
    Expect("companions_plan.txt", {"--name", "photo", "--sort", "name"}, 0);
    Expect("companions_plan.json", {"--name", "photo", "--sort", "name", "--json"}, 0);
    Expect("no_companions_plan.txt", {"--name", "photo", "--sort", "name", "--no-companions"}, 0);
    Expect("companions_renumber.json",
           {"--renumber", "--name", "photo", "--sort", "name", "--json"}, 0);
    // The run, its history and its undo count files and groups.
    Expect("companions_run.txt", {"--name", "photo", "--sort", "name", "--execute"}, 0);
    Expect("companions_history.txt", {"--history"}, 0);
    Expect("companions_undo.txt", {"--undo", "--execute"}, 0);
}

}  // namespace
