// korimba-cli as a user runs it: the built program, its output and its exit
// status, on small folders made for each rule.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/undo/undo_history.h"
#include "platform/directory.h"
#include "tests/cli/golden.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "version.h"

extern char** environ;

namespace {

using korimba::testing::ExpectGolden;
using korimba::testing::ScopedEnv;
using korimba::testing::TempDir;
using Names = std::vector<std::string>;

struct Result {
    int status = -1;  // exit status; -1 where the program did not exit
    std::string out;
    std::string err;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// korimba-cli where the user nobody can run it: a copy in a folder of its
// own, made once, for the build's folder may be out of that user's reach
// (a clone made by mktemp -d is 0700).
const std::string& CliNobodyCanRun() {
    static TempDir folder;
    static const std::string copy = [] {
        const std::string path = folder / "korimba-cli";
        std::error_code error;
        std::filesystem::copy_file(KORIMBA_CLI, path, error);
        chmod(folder.path().c_str(), 0755);
        chmod(path.c_str(), 0755);
        return error ? std::string(KORIMBA_CLI) : path;
    }();
    return copy;
}

// Starts `argv` with stdout and stderr into files; returns its pid. With
// `dropRoot`, a process running as root starts it as the user nobody, for
// whom permissions hold.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& outPath,
            const std::string& errPath, bool dropRoot = false) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = out < 0 || err < 0 ? -1 : fork();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        if (in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(126);
        if (dropRoot && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(126);
        execve(args[0], args.data(), environ);
        _exit(127);
    }
    if (out >= 0)
        close(out);
    if (err >= 0)
        close(err);
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The content of the file at `index` of a list ordered by size: it grows
// with the index whatever the name, and ends in the file's own name.
std::string Body(std::size_t index, const std::string& name) {
    return std::string((index + 1) * 300, '.') + name;
}

// A fixture with a folder to rename in and a state folder of its own, so
// that the records the runs keep can be looked at.
class CliTest : public ::testing::Test {
  protected:
    Result Cli(std::vector<std::string> args, bool dropRoot = false) {
        args.insert(args.begin(), dropRoot && geteuid() == 0 ? CliNobodyCanRun() : KORIMBA_CLI);
        const pid_t pid = Spawn(args, io_ / "out", io_ / "err", dropRoot);
        EXPECT_GT(pid, 0);
        Result result;
        result.status = Wait(pid);
        result.out = ReadFile(io_ / "out");
        result.err = ReadFile(io_ / "err");
        return result;
    }
    // The same arguments on the test folder, with or without --execute.
    Result Plan(std::vector<std::string> args) {
        args.push_back(tmp_.path());
        return Cli(args);
    }
    Result Execute(std::vector<std::string> args) {
        args.push_back("--execute");
        args.push_back(tmp_.path());
        return Cli(args);
    }

    void SizedFiles(const Names& names) {
        for (std::size_t i = 0; i < names.size(); ++i)
            tmp_.MakeFile(names[i], Body(i, names[i]));
    }
    std::string Content(const std::string& name) { return tmp_.Read(name); }
    // The records of runs kept in the state folder, for any folder.
    Names RecordFiles() const {
        Names records;
        if (!state_.Exists("korimba"))
            return records;
        for (const std::string& history : Sub(state_ / "korimba")) {
            for (const std::string& name : Sub(state_ / ("korimba/" + history))) {
                if (name.size() > 4 && name.substr(name.size() - 4) == ".run")
                    records.push_back(history + "/" + name);
            }
        }
        return records;
    }
    static Names Sub(const std::string& path) {
        Names names;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            names.push_back(entry.path().filename());
        return names;
    }

    // The whole output compared with the golden file `golden`, with the test
    // folder's path, the state folder's path and times masked.
    void ExpectReport(const std::string& golden, const std::string& printed) const {
        ExpectGolden(golden, korimba::testing::Masked(printed, tmp_.path(), state_.path()));
    }

    TempDir tmp_;
    TempDir state_;
    ScopedEnv stateHome_{"XDG_STATE_HOME", state_.path()};
    ScopedEnv locale_{"LC_ALL", "C.UTF-8"};
    ScopedEnv zone_{"TZ", "UTC"};
    TempDir io_;
};

// The decisions in a JSON plan or outcome: its rows and counts, which a
// preview and the run it foresees must share byte for byte.
std::string Decisions(const std::string& json) {
    const std::size_t begin = json.find("\"rows\":");
    const std::size_t end = json.find("\"not_reached\":");
    if (begin == std::string::npos || end == std::string::npos)
        return "no rows in: " + json;
    return json.substr(begin, end - begin);
}

// Blocks until `count` names have moved into the folder watched by `watch`
// (an inotify descriptor watching IN_MOVED_TO). False where reading failed.
bool WaitForMoves(int watch, int count) {
    int moved = 0;
    alignas(inotify_event) char buffer[65536];
    while (moved < count) {
        const ssize_t n = read(watch, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<inotify_event*>(p);
            ++moved;
            p += sizeof(inotify_event) + event->len;
        }
    }
    return true;
}

// Blocks until the file at `path` (written by a child, watched through its
// folder by `watch`, IN_MODIFY) holds `text`.
bool WaitForText(int watch, const std::string& path, const std::string& text) {
    alignas(inotify_event) char buffer[4096];
    while (ReadFile(path).find(text) == std::string::npos) {
        if (read(watch, buffer, sizeof buffer) <= 0)
            return false;
    }
    return true;
}

bool HasPython() {
    return std::system("python3 -c pass >/dev/null 2>&1") == 0;
}

// True where each of `documents` is one JSON document as python3's json
// module reads it.
bool ParseAsJson(const std::vector<std::string>& documents, const TempDir& scratch) {
    std::string command =
        "python3 -c 'import json,sys\nfor f in sys.argv[1:]: json.load(open(f, "
        "encoding=\"utf-8\"))'";
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const std::string path = scratch / ("doc" + std::to_string(i) + ".json");
        std::ofstream(path, std::ios::binary) << documents[i];
        command += " '" + path + "'";
    }
    return std::system(command.c_str()) == 0;
}

TEST_F(CliTest, ThePlanForeseesTheRunRowForRow) {
    const struct {
        const char* what;
        Names files;  // in list order (sizes grow)
        std::vector<std::string> options;
        int status;
        Names after;
    } cases[] = {
        {"every file moves",
         {"sea.jpg", "archive.tar.gz", "README", ".profile"},
         {"--name", "photo"},
         0,
         {"photo0001.jpg", "photo0002.gz", "photo0003", "photo0004.profile"}},
        {"photo0002 listed above photo0001: each target is taken",
         {"photo0002.jpg", "photo0001.jpg"},
         {"--name", "photo"},
         1,
         {"photo0001.jpg", "photo0002.jpg"}},
        {"a file renamed earlier in the run is renamed again",
         {"c.jpg", "photo0001.jpg", "x.jpg"},
         {"--name", "photo"},
         1,
         {"c.jpg", "photo0002.jpg", "photo0003.jpg"}},
        {"a file that keeps its name stops the run",
         {"a.jpg", "photo0002.jpg", "c.jpg"},
         {"--name", "photo"},
         3,
         {"c.jpg", "photo0001.jpg", "photo0002.jpg"}},
        {"a glob that matches nothing",
         {"a.jpg", "b.png"},
         {"--only", "*.gif"},
         0,
         {"a.jpg", "b.png"}},
        {"globs select some files; the rest keep their names and numbers",
         {"a.jpg", "b.png", "README", "c.JPG"},
         {"--name", "p", "--only", "*.jpg", "--only", "R*"},
         0,
         {"b.png", "c.JPG", "p0001.jpg", "p0002"}},
        {"one digit, numbers past nine",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "a", "b"},
         {"--digits", "1", "--name", "n"},
         0,
         {"n1", "n10", "n11", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9"}},
        {"names of any bytes",
         {"new\nline.txt", "bad\xff.jpg", "quote'\"\\.txt"},
         {"--name", "x"},
         0,
         {"x0001.txt", "x0002.jpg", "x0003.txt"}},
        {"an added name too long for one row",
         {"a.jpg", "b"},
         {"--name", std::string(250, 'x')},
         1,
         {"a.jpg", std::string(250, 'x') + "0002"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        for (std::size_t i = 0; i < c.files.size(); ++i)
            folder.MakeFile(c.files[i], Body(i, c.files[i]));
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--sort", "size", "--json", folder.path()});

        const Result plan = Cli(args);
        EXPECT_EQ(plan.status, c.status) << plan.out << plan.err;
        Names sorted = c.files;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(folder.Names(), sorted) << "the preview changed the folder";

        args.push_back("--execute");
        const Result run = Cli(args);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_EQ(Decisions(run.out), Decisions(plan.out));
        EXPECT_EQ(folder.Names(), c.after);
        EXPECT_EQ(run.err, "");  // no progress, no warning
        EXPECT_EQ(plan.err, "");
    }
}

// Why a new name cannot be had, in the plan and the run, as text and JSON:
// the JSON's error is the system's, the reason says what holds the name.
TEST_F(CliTest, AFailedMoveSaysWhatHoldsItsNewName) {
    const struct {
        const char* what;
        std::string added;
        bool folderHolds;  // else a file holds the new name, where one does
        std::string line;  // the text row, after the names
        std::string json;  // the JSON row's error and reason
    } cases[] = {
        {"a file", "p", false, ": a file of that name exists",
         R"("error":"EEXIST","reason":"a file of that name exists")"},
        {"a folder", "p", true, ": a folder of that name exists",
         R"("error":"EEXIST","reason":"a folder of that name exists")"},
        {"too long", std::string(250, 'x'), false, ": File name too long",
         R"("error":"ENAMETOOLONG","reason":"File name too long")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        folder.MakeFile("a.jpg", "a");
        const std::string target = c.added + "0001.jpg";
        if (c.folderHolds)
            folder.MakeDir(target);
        else if (target.size() <= 255)
            folder.MakeFile(target, "held");
        for (const bool execute : {false, true}) {
            std::vector<std::string> args = {"--name", c.added, "--only", "a.jpg"};
            if (execute)
                args.push_back("--execute");
            args.push_back(folder.path());
            const Result text = Cli(args);
            EXPECT_EQ(text.status, 1) << text.err;
            EXPECT_NE(text.out.find("'a.jpg' -> '" + target + "'" + c.line + "\n"),
                      std::string::npos)
                << text.out;
            args.insert(args.begin(), "--json");
            const Result json = Cli(args);
            EXPECT_NE(json.out.find(c.json), std::string::npos) << json.out;
        }
        EXPECT_TRUE(folder.Exists("a.jpg"));
    }
}

TEST_F(CliTest, OrderingFollowsTheChosenColumnAndDirection) {
    SizedFiles({"b.txt", "C.txt", "a.txt"});
    const Result byName = Execute({"--sort", "name", "--descending", "--digits", "2"});
    ASSERT_EQ(byName.status, 0) << byName.err;
    EXPECT_EQ(Content("01.txt"), Body(1, "C.txt"));  // names compare without case
    EXPECT_EQ(Content("02.txt"), Body(0, "b.txt"));
    EXPECT_EQ(Content("03.txt"), Body(2, "a.txt"));
}

TEST_F(CliTest, AReadOnlyFolderFailsEveryMoveInThePlanAndTheRun) {
    // Run as a user that the permissions hold for (root writes anywhere).
    SizedFiles({"a.jpg", "b.jpg"});
    ASSERT_EQ(chmod(tmp_.path().c_str(), 0555), 0);
    const std::vector<std::string> args = {"--json", "--name", "p", tmp_.path()};
    if (Cli({"--version"}, true).status != 0 || Cli(args, true).status == 2)
        GTEST_SKIP() << "the program or the folder is out of reach of the user nobody";
    const Result plan = Cli(args, true);
    std::vector<std::string> execute = args;
    execute.push_back("--execute");
    const Result run = Cli(execute, true);
    chmod(tmp_.path().c_str(), 0700);
    EXPECT_EQ(plan.status, 1) << plan.err;
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(Decisions(run.out), Decisions(plan.out));
    ExpectReport("read_only_plan.json", plan.out);
    EXPECT_EQ(tmp_.Names(), (Names{"a.jpg", "b.jpg"}));
}

// A link that cannot be followed (in a loop, through a file, into a folder
// the user cannot enter) is a row of its own, as in the window: the folder
// is listed, never refused.
TEST_F(CliTest, LinksThatCannotBeFollowedAreRowsNotReasonsToRefuse) {
    SizedFiles({"a.jpg"});
    tmp_.MakeDir("closed");
    tmp_.MakeFile("closed/inside.jpg", "x");
    ASSERT_EQ(symlink("loop", (tmp_ / "loop").c_str()), 0);
    ASSERT_EQ(symlink("a.jpg/x", (tmp_ / "through").c_str()), 0);
    ASSERT_EQ(symlink("closed/inside.jpg", (tmp_ / "into").c_str()), 0);
    ASSERT_EQ(chmod((tmp_ / "closed").c_str(), 0), 0);
    ASSERT_EQ(chmod(tmp_.path().c_str(), 0777), 0);
    if (Cli({"--version"}, true).status != 0)
        GTEST_SKIP() << "the program is out of reach of the user nobody";
    // As a user the closed folder's mode holds for (root enters anything).
    const Result plan = Cli({"--sort", "name", "--name", "p", tmp_.path()}, true);
    ASSERT_EQ(chmod((tmp_ / "closed").c_str(), 0700), 0);
    EXPECT_EQ(plan.status, 0) << plan.err;
    for (const char* row : {"a.jpg", "into", "loop", "through"})
        EXPECT_NE(plan.out.find(row), std::string::npos) << row << " in\n" << plan.out;
    EXPECT_NE(plan.out.find("p0004"), std::string::npos) << plan.out;
}

// A file a killed renumbering left under Korimba's temporary name is no row:
// a note names it, and no run takes its name.
TEST_F(CliTest, AParkedFileIsNoRowAndANoteNamesIt) {
    SizedFiles({"a.jpg"});
    const std::string parked = ".korimba-00112233aabbccdd.tmp";
    tmp_.MakeFile(parked, "a photo");
    const Result run = Cli({"--sort", "name", "--name", "p", "--execute", tmp_.path()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("'" + parked + "' is a file parked by a renumbering that was cut off"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find(parked), std::string::npos) << run.out;
    EXPECT_EQ(tmp_.Names(), (Names{parked, "p0001.jpg"}));
}

TEST_F(CliTest, BadUsageAndUnusableFoldersExitTwoWithOneLineNamingTheProblem) {
    SizedFiles({"a.jpg"});
    tmp_.MakeFile("plain-file");
    const struct {
        std::vector<std::string> args;
        const char* named;  // what the line must mention
    } cases[] = {
        {{"--digits", "0", tmp_.path()}, "--digits"},
        {{"--digits", "11", tmp_.path()}, "--digits"},
        {{"--sort", "colour", tmp_.path()}, "--sort"},
        {{"--name", "a/b", tmp_.path()}, "--name"},
        {{"--frobnicate", tmp_.path()}, "--frobnicate"},
        {{tmp_.path(), tmp_.path()}, "FOLDER"},
        {{"--undo", "--name", "x", tmp_.path()}, "--undo"},
        {{"--execute", tmp_ / "missing"}, "missing"},
        {{"--execute", tmp_ / "plain-file"}, "plain-file"},
        {{"--undo", "--execute", tmp_ / "missing"}, "missing"},
        {{"--name"}, "--name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Result r = Cli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one line
        EXPECT_EQ(r.err.rfind("korimba-cli: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    }
    EXPECT_EQ(tmp_.Names(), (Names{"a.jpg", "plain-file"}));
}

TEST_F(CliTest, AFolderThatCannotBeReadOrEnteredExitsTwoWithTheReason) {
    // As the user nobody, for whom permissions hold: 0444 and 0666 can be
    // read but not entered, 0333 entered but not read.
    tmp_.MakeDir("locked");
    tmp_.MakeFile("locked/a.jpg", "A");
    const std::string locked = tmp_ / "locked";
    ASSERT_EQ(chmod(tmp_.path().c_str(), 0755), 0);
    if (Cli({"--version"}, true).status != 0)
        GTEST_SKIP() << "the program is out of reach of the user nobody";
    for (const mode_t mode : {0444, 0666, 0333, 0}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        ASSERT_EQ(chmod(locked.c_str(), mode), 0);
        for (const bool execute : {false, true}) {
            std::vector<std::string> args = {"--name", "p", locked};
            if (execute)
                args.insert(args.begin(), "--execute");
            const Result r = Cli(args, true);
            EXPECT_EQ(r.status, 2) << r.out;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one line
            EXPECT_NE(r.err.find("locked"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
        }
    }
    ASSERT_EQ(chmod(locked.c_str(), 0755), 0);
    EXPECT_EQ(tmp_.Read("locked/a.jpg"), "A");
}

TEST_F(CliTest, HelpAndVersion) {
    const Result help = Cli({"--help"});
    EXPECT_EQ(help.status, 0);
    ExpectReport("help.txt", help.out);
    const Result version = Cli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "korimba-cli " KORIMBA_VERSION "\n");
}

TEST_F(CliTest, EveryJsonDocumentParsesWhateverTheNames) {
    if (!HasPython())
        GTEST_SKIP() << "python3 is not here";
    SizedFiles({"bad\xff.jpg", "ctl\x01\x1b.txt", "quote\"back\\slash", "new\nline",
                "\xE5\x86\x99\xE7\x9C\x9F.jpg"});
    std::vector<Result> results = {
        Plan({"--json", "--name", "\xfe"}), Execute({"--json", "--name", "\xfe"}),
        Plan({"--json", "--undo"}), Execute({"--json", "--undo"}), Plan({"--json", "--undo"})};
    std::vector<std::string> documents;
    for (const Result& r : results) {
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        documents.push_back(r.out);
    }
    EXPECT_TRUE(ParseAsJson(documents, io_));
    // The exact bytes of an added name that is not UTF-8 and of names with
    // control characters, quotes and bytes that are not UTF-8.
    ExpectReport("any_names_plan.json", results[0].out);
    ExpectReport("nothing_to_undo.json", results[4].out);
}

TEST_F(CliTest, UndoAfterACompleteRunPutsEveryNameBackOnce) {
    const Names names = {"sea.jpg", "b.png", "new\nline.txt", "photo0001.jpg"};
    SizedFiles(names);
    ASSERT_EQ(Execute({"--name", "photo", "--sort", "size"}).status, 1);  // sea -> 0001 taken
    EXPECT_EQ(tmp_.Names(), (Names{"photo0002.png", "photo0003.txt", "photo0004.jpg", "sea.jpg"}));
    EXPECT_EQ(RecordFiles().size(), 1u);

    const Result plan = Plan({"--undo"});
    EXPECT_EQ(plan.status, 0);
    EXPECT_EQ(tmp_.Names().size(), 4u);
    EXPECT_EQ(Content("photo0004.jpg"), Body(3, "photo0001.jpg"));

    const Result undo = Execute({"--undo"});
    EXPECT_EQ(undo.status, 0) << undo.out << undo.err;
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(Content(names[i]), Body(i, names[i]));
    EXPECT_EQ(RecordFiles().size(), 1u);  // kept, as undone
    const Result again = Execute({"--undo"});
    EXPECT_EQ(again.status, 0);
    ExpectReport("nothing_to_undo.txt", again.out);
}

TEST_F(CliTest, UndoAfterAStoppedRun) {
    SizedFiles({"a.jpg", "b.jpg", "p0003.jpg", "d.jpg"});
    ASSERT_EQ(Execute({"--name", "p", "--sort", "size"}).status, 3);
    const Result undo = Execute({"--undo"});
    EXPECT_EQ(undo.status, 0) << undo.out;
    EXPECT_EQ(tmp_.Names(), (Names{"a.jpg", "b.jpg", "d.jpg", "p0003.jpg"}));
}

TEST_F(CliTest, UndoThatCannotFinishSaysSoInPreviewAndRunAlike) {
    SizedFiles({"a.jpg", "b.jpg"});
    ASSERT_EQ(Execute({"--name", "p", "--sort", "size"}).status, 0);
    tmp_.MakeFile("a.jpg", "new a");
    const Result plan = Plan({"--undo"});
    const Result undo = Execute({"--undo"});
    EXPECT_EQ(plan.status, 1);
    EXPECT_EQ(undo.status, 1);
    ExpectReport("undo_name_taken_plan.txt", plan.out);
    ExpectReport("undo_name_taken.txt", undo.out);
    EXPECT_EQ(Content("a.jpg"), "new a");
    EXPECT_EQ(Content("p0001.jpg"), Body(0, "a.jpg"));
    EXPECT_EQ(Content("b.jpg"), Body(1, "b.jpg"));
}

// A run killed part way, then undone: every file is back under its name.
TEST_F(CliTest, UndoAfterAKilledRunBringsEveryFileBack) {
    constexpr int kFiles = 3000;
    Names names;
    for (int i = 0; i < kFiles; ++i) {
        names.push_back("img_" + std::to_string(i) + ".jpg");
        tmp_.MakeFile(names.back(), names.back());
    }
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, tmp_.path().c_str(), IN_MOVED_TO), 0);

    const pid_t pid =
        Spawn({KORIMBA_CLI, "--name", "p", "--execute", tmp_.path()}, io_ / "out", io_ / "err");
    ASSERT_GT(pid, 0);
    // Kill it once a few hundred files have moved.
    int moved = 0;
    alignas(inotify_event) char buffer[65536];
    while (moved < 300) {
        const ssize_t n = read(watch, buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<inotify_event*>(p);
            ++moved;
            p += sizeof(inotify_event) + event->len;
        }
    }
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(watch);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it could be killed";

    const Names killed = tmp_.Names();
    const auto renamed = std::count_if(killed.begin(), killed.end(),
                                       [](const std::string& n) { return n[0] == 'p'; });
    ASSERT_GT(renamed, 0);
    ASSERT_LT(renamed, kFiles) << "every file had moved: not killed mid-run";

    const Result undo = Execute({"--undo"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    Names expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tmp_.Names(), expected);
    for (int i = 0; i < kFiles; i += 97)
        EXPECT_EQ(Content(names[i]), names[i]);
}

TEST_F(CliTest, ARunThatCannotBeRecordedStillRunsAndWarns) {
    SizedFiles({"a.jpg"});
    state_.MakeFile("file");
    setenv("XDG_STATE_HOME", (state_ / "file").c_str(), 1);
    const Result run = Execute({"--name", "p", "--json"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(tmp_.Names(), (Names{"p0001.jpg"}));
    ExpectReport("unrecorded_run.json", run.out);
    // Said once, before the run starts.
    ExpectReport("unrecorded_run_err.txt", run.err);
}

// Many small files, each holding its own name.
Names ManyFiles(const TempDir& dir, int count) {
    Names names;
    for (int i = 0; i < count; ++i) {
        names.push_back("img_" + std::to_string(i) + ".jpg");
        dir.MakeFile(names.back(), names.back());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// An undo killed part way, then run again: every file is back, none moved twice.
TEST_F(CliTest, AnUndoKilledPartWayFinishesWhenRunAgain) {
    const Names names = ManyFiles(tmp_, 3000);
    ASSERT_EQ(Execute({"--name", "p"}).status, 0);

    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, tmp_.path().c_str(), IN_MOVED_TO), 0);
    const pid_t pid =
        Spawn({KORIMBA_CLI, "--undo", "--execute", tmp_.path()}, io_ / "out", io_ / "err");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForMoves(watch, 500));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(watch);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the undo ended before it could be killed";

    const Result plan = Plan({"--undo"});
    EXPECT_NE(plan.out.find("An earlier undo of this run was cut short"), std::string::npos)
        << plan.out;
    const Result again = Execute({"--undo"});
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_EQ(tmp_.Names(), names);
    for (std::size_t i = 0; i < names.size(); i += 97)
        EXPECT_EQ(Content(names[i]), names[i]);
    ExpectReport("nothing_to_undo.txt", Execute({"--undo"}).out);
}

// Ctrl-C, SIGTERM and SIGHUP: the move in progress ends, the record is
// closed, the outcome so far is printed, and the status is 130.
TEST_F(CliTest, ASignalEndsTheRunAfterTheMoveInProgressAndItCanBeUndone) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        TempDir folder;
        const Names names = ManyFiles(folder, 3000);
        const int watch = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, folder.path().c_str(), IN_MOVED_TO), 0);
        const pid_t pid = Spawn({KORIMBA_CLI, "--name", "p", "--execute", folder.path()},
                                io_ / "out", io_ / "err");
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitForMoves(watch, 300));
        kill(pid, signal);
        const int status = Wait(pid);
        close(watch);
        const std::string out = ReadFile(io_ / "out");
        EXPECT_EQ(status, 130) << out << ReadFile(io_ / "err");
        EXPECT_NE(out.find("; interrupted ("), std::string::npos) << out;
        EXPECT_NE(out.find("Undo with:"), std::string::npos) << out;

        const Result history = Cli({"--history", folder.path()});
        EXPECT_NE(history.out.find(", complete"), std::string::npos) << history.out;
        const Result undo = Cli({"--undo", "--execute", folder.path()});
        EXPECT_EQ(undo.status, 0) << undo.out << undo.err;
        EXPECT_EQ(folder.Names(), names);
    }
}

// A second run in the same folder waits for the first, says so, and lists
// the folder as the first left it; a signal ends the wait with nothing done.
TEST_F(CliTest, RunsInOneFolderTakeTurns) {
    SizedFiles({"a.jpg", "b.jpg"});
    const korimba::platform::Directory dir =
        korimba::platform::Directory::Open(tmp_.path()).value();
    const korimba::FolderHistory history(korimba::UndoStateFolder(), dir.AbsolutePath());
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, io_.path().c_str(), IN_MODIFY), 0);

    for (const bool giveUp : {true, false}) {
        SCOPED_TRACE(giveUp ? "given up" : "waited for");
        auto first = std::make_unique<korimba::FolderLock>();
        ASSERT_TRUE(first->Acquire(history, korimba::FolderLock::Wait::No));
        const pid_t pid =
            Spawn({KORIMBA_CLI, "--name", "p", "--execute", tmp_.path()}, io_ / "out", io_ / "err");
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitForText(watch, io_ / "err", "waiting for another run or undo in"));
        EXPECT_EQ(tmp_.Names(), (Names{"a.jpg", "b.jpg"}));  // nothing yet
        if (giveUp)
            kill(pid, SIGTERM);
        else
            first.reset();
        const int status = Wait(pid);
        if (giveUp) {
            EXPECT_EQ(status, 130);
            EXPECT_NE(ReadFile(io_ / "err").find("nothing was changed"), std::string::npos);
            EXPECT_EQ(tmp_.Names(), (Names{"a.jpg", "b.jpg"}));
        } else {
            EXPECT_EQ(status, 0) << ReadFile(io_ / "err");
            EXPECT_EQ(tmp_.Names(), (Names{"p0001.jpg", "p0002.jpg"}));
        }
    }
    close(watch);
    EXPECT_EQ(RecordFiles().size(), 1u);
}

TEST_F(CliTest, HistoryAndForget) {
    SizedFiles({"a.jpg", "b.jpg"});
    ExpectReport("history_none.txt", Plan({"--history"}).out);
    ASSERT_EQ(Execute({"--name", "p", "--sort", "size"}).status, 0);
    ASSERT_EQ(Execute({"--name", "q", "--sort", "size", "--only", "p0001.jpg"}).status, 0);

    const Result history = Plan({"--history"});
    EXPECT_EQ(history.status, 0);
    ExpectReport("history_two_runs.txt", history.out);  // newest first

    const Result forget = Plan({"--forget"});
    EXPECT_EQ(forget.status, 0);
    ExpectReport("forget.txt", forget.out);
    EXPECT_EQ(tmp_.Names(), (Names{"p0002.jpg", "q0001.jpg"}));  // files keep their names
    EXPECT_EQ(RecordFiles().size(), 1u);
    // Undo now takes the run before it.
    const Result undo = Execute({"--undo"});
    EXPECT_EQ(undo.status, 1);  // p0001.jpg is gone (it became q0001.jpg)
    EXPECT_EQ(tmp_.Names(), (Names{"b.jpg", "q0001.jpg"}));

    for (const char* mode : {"--history", "--forget"}) {
        EXPECT_EQ(Cli({mode, "--execute", tmp_.path()}).status, 2);
        EXPECT_EQ(Cli({mode, "--name", "x", tmp_.path()}).status, 2);
    }
}

// The root folder is named "/" in text and in JSON.
TEST_F(CliTest, TheRootFolderIsNamedSlash) {
    const Result history = Cli({"--history", "/"});
    EXPECT_EQ(history.status, 0) << history.err;
    EXPECT_EQ(history.out, "No run recorded for '/'.\n");
    const Result undo = Cli({"--undo", "--json", "/"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    ExpectReport("root_nothing_to_undo.json", undo.out);
}

TEST_F(CliTest, ADamagedRecordIsNamedKeptAndCanBeForgotten) {
    SizedFiles({"a.jpg"});
    ASSERT_EQ(Execute({"--name", "p"}).status, 0);
    const Names records = RecordFiles();
    ASSERT_EQ(records.size(), 1u);
    const std::string path = state_ / ("korimba/" + records[0]);
    std::ofstream(path, std::ios::app | std::ios::binary) << "garbage";

    const Result undo = Execute({"--undo"});
    EXPECT_EQ(undo.status, 1);
    ExpectReport("undo_damaged_record_err.txt", undo.err);  // names the record and --forget
    EXPECT_EQ(tmp_.Names(), (Names{"p0001.jpg"}));
    EXPECT_EQ(RecordFiles().size(), 1u);
    ExpectReport("history_damaged.txt", Plan({"--history"}).out);

    EXPECT_EQ(Plan({"--forget"}).status, 0);
    EXPECT_TRUE(RecordFiles().empty());
    ExpectReport("nothing_to_undo.txt", Execute({"--undo"}).out);
}

TEST_F(CliTest, UndoRefusesAFolderThatIsNotTheRecordedOne) {
    const std::string import = tmp_ / "import";
    tmp_.MakeDir("import");
    tmp_.MakeFile("import/a.jpg", "a");
    ASSERT_EQ(Cli({"--name", "photo", "--execute", import}).status, 0);
    ASSERT_EQ(rename(import.c_str(), (tmp_ / "2024-trip").c_str()), 0);
    tmp_.MakeDir("import");
    tmp_.MakeFile("import/photo0001.jpg", "unrelated");

    const Result undo = Cli({"--undo", "--execute", import});
    EXPECT_EQ(undo.status, 1);
    ExpectReport("undo_other_folder_err.txt", undo.err);
    EXPECT_EQ(tmp_.Read("import/photo0001.jpg"), "unrelated");
    EXPECT_EQ(tmp_.Read("2024-trip/photo0001.jpg"), "a");
}

// The printed command is one shell word for any folder name.
TEST_F(CliTest, TheUndoCommandPrintedIsValidShellForAnyFolderName) {
    for (const std::string& name : {std::string("q'uote dir"), std::string("new\nline $x"),
                                    std::string("tab\tand \\ back")}) {
        SCOPED_TRACE(name);
        const std::string folder = tmp_ / name;
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        std::ofstream(folder + "/a.jpg") << "a";
        for (const bool renumber : {false, true}) {
            SCOPED_TRACE(renumber ? "--renumber" : "the ordinary run");
            std::vector<std::string> args = {"--name", "p", "--execute", folder};
            if (renumber)
                args.insert(args.begin(), "--renumber");
            const Result run = Cli(args);
            ASSERT_EQ(run.status, 0) << run.err;
            const std::string prefix = "Undo with: korimba-cli --undo --execute ";
            const std::size_t at = run.out.find(prefix);
            ASSERT_NE(at, std::string::npos) << run.out;
            const std::string word =
                run.out.substr(at + prefix.size(), run.out.find('\n', at) - at - prefix.size());
            // bash reads the word back as the folder's path.
            const std::string script = io_ / "echo.sh";
            std::ofstream(script) << "printf %s " << word << " > '" << (io_ / "word") << "'\n";
            ASSERT_EQ(std::system(("bash '" + script + "'").c_str()), 0) << word;
            EXPECT_EQ(ReadFile(io_ / "word"), folder) << word;
            ASSERT_EQ(Cli({"--undo", "--execute", folder}).status, 0);
        }
    }
}

TEST_F(CliTest, AMissingParentFolderIsReportedAsSuch) {
    const Result undo = Cli({"--undo", tmp_ / "no-such-parent/photos"});
    EXPECT_EQ(undo.status, 2);
    EXPECT_NE(undo.err.find("its parent folder '" + tmp_ / "no-such-parent" + "' does not exist"),
              std::string::npos)
        << undo.err;
    const Result run = Cli({"--name", "p", tmp_ / "no-such-parent/photos"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("its parent folder"), std::string::npos) << run.err;
}

}  // namespace
