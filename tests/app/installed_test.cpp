// The program as a user meets it once installed: `cmake --install` into a
// prefix of its own, started as a user other than root with a fresh home.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "version.h"

namespace korimba::testing {
namespace {

struct Finished {
    int status = -1;  // as waitpid gives it
    std::string out;
    std::string err;
};

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

// Runs `argv` with exactly `env`, stdin from /dev/null, stdout and stderr
// captured (small outputs: one is read to its end before the other); with
// `signal` set, that signal is sent at once, while the program still holds
// it blocked (as inherited), so it arrives however far the start has come.
Finished RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    int signal = 0) {
    std::vector<char*> args = ExecArray(argv);
    std::vector<char*> vars = ExecArray(env);

    sigset_t blocked, old;
    sigemptyset(&blocked);
    if (signal != 0)
        sigaddset(&blocked, signal);
    sigprocmask(SIG_BLOCK, &blocked, &old);
    int out[2];
    int err[2];
    Finished finished;
    if (pipe2(out, O_CLOEXEC) != 0)
        return finished;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return finished;
    }
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        execve(args[0], args.data(), vars.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    if (child > 0 && signal != 0)
        kill(child, signal);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    finished.out = ReadAll(out[0]);
    finished.err = ReadAll(err[0]);
    if (child > 0) {
        while (waitpid(child, &finished.status, 0) < 0 && errno == EINTR) {
        }
    }
    return finished;
}

std::string ReadFile(const std::string& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "(missing)";
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

class InstalledTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        prefix_ = std::make_unique<TempDir>().release();
        chmod(prefix_->path().c_str(), 0755);  // the user the test becomes must reach it
        const Finished install = RunProgram(
            {KORIMBA_CMAKE_COMMAND, "--install", KORIMBA_BUILD_DIR, "--prefix", prefix_->path()},
            {"PATH=/usr/bin:/bin"});
        installed_ = WIFEXITED(install.status) && WEXITSTATUS(install.status) == 0;
    }
    static void TearDownTestSuite() {
        delete prefix_;
        prefix_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(installed_) << "cmake --install failed"; }

    static std::string Program() { return prefix_->path() + "/bin/korimba"; }

    // What the program gets: the home and nothing of the test's own
    // settings; sanitizer options pass through.
    static std::vector<std::string> Environment(const std::string& home) {
        std::vector<std::string> env = {"HOME=" + home, "PATH=/usr/bin:/bin",
                                        "QT_QPA_PLATFORM=offscreen", "LANG=C.UTF-8"};
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (const char* value = std::getenv(name))
                env.push_back(std::string(name) + "=" + value);
        }
        return env;
    }

    static TempDir* prefix_;
    static bool installed_;
};

TempDir* InstalledTest::prefix_ = nullptr;
bool InstalledTest::installed_ = false;

TEST_F(InstalledTest, HelpVersionAndBadUsageNeedNoDisplay) {
    const struct {
        const char* arg;
        int status;
        const char* out;
    } cases[] = {
        {"--version", 0, "Korimba Version " KORIMBA_VERSION "\n"},
        {"--help", 0, "Usage: korimba [-platform NAME] [FOLDER]\n"},
        {"--bogus", 2, ""},
    };
    TempDir home;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        std::vector<std::string> env = Environment(home.path());
        env.erase(env.begin() + 2);  // no QT_QPA_PLATFORM, no DISPLAY
        const Finished run = RunProgram({Program(), c.arg}, env);
        ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
        EXPECT_EQ(WEXITSTATUS(run.status), c.status);
        EXPECT_EQ(run.out.substr(0, std::strlen(c.out)), c.out);
    }
}

// Started where no display can be opened (none named, or one named that is
// not there), korimba says so in one line, then names the display and Qt's
// reason, and ends with status 1 instead of Qt's abort.
TEST_F(InstalledTest, WithoutADisplayItSaysSoAndWhy) {
    TempDir home;
    TempDir runtime;
    chmod(runtime.path().c_str(), 0700);
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> env;
        int status;
        const char* err;
    } cases[] = {
        {"no display at all", {}, {}, 1, "korimba: no display: set DISPLAY or WAYLAND_DISPLAY\n"},
        {"an X display that is not there",
         {},
         {"DISPLAY=:97"},
         1,
         "korimba: no display: set DISPLAY or WAYLAND_DISPLAY\n"
         "korimba: DISPLAY=:97: could not connect to display :97\n"},
        {"a Wayland display that is not there",
         {},
         {"WAYLAND_DISPLAY=korimba-none", "XDG_RUNTIME_DIR=" + runtime.path()},
         1,
         "korimba: no display: set DISPLAY or WAYLAND_DISPLAY\n"
         "korimba: WAYLAND_DISPLAY=korimba-none: Failed to create wl_display (No such file or "
         "directory)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> env = Environment(home.path());
        env.erase(env.begin() + 2);  // no QT_QPA_PLATFORM, no DISPLAY
        env.insert(env.end(), c.env.begin(), c.env.end());
        std::vector<std::string> argv = {Program()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const Finished run = RunProgram(argv, env);
        ASSERT_TRUE(WIFEXITED(run.status)) << run.status << " " << run.err;
        EXPECT_EQ(WEXITSTATUS(run.status), c.status) << run.err;
        EXPECT_EQ(run.err, c.err);
    }
}

// Logging out sends SIGTERM or SIGHUP: the window closes as 終了 does, and
// the settings of a fresh account land in ~/.config/korimba/korimba.ini,
// made for the purpose. A FOLDER that is none opens the saved folder with a
// warning box, which the signal ends too.
TEST_F(InstalledTest, ASignalClosesTheWindowAndSavesIntoAFreshConfigFolder) {
    const struct {
        const char* what;
        int signal;
        const char* folderArg;  // under the home; nullptr: none
        bool savedBefore;
        const char* savedFolder;
        bool platformOption = false;  // -platform offscreen, not QT_QPA_PLATFORM
    } cases[] = {
        {"SIGTERM, FOLDER given", SIGTERM, "work", false, "work"},
        {"SIGHUP, FOLDER given", SIGHUP, "work", false, "work"},
        {"SIGTERM, no FOLDER, saved settings", SIGTERM, nullptr, true, "old"},
        {"SIGTERM, FOLDER is a file: warning box open", SIGTERM, "file.txt", true, "old"},
        {"SIGTERM, -platform offscreen and no display", SIGTERM, "work", false, "work", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        home.MakeDir("work");
        home.MakeDir("old");
        home.MakeFile("file.txt");
        const std::string ini = home / ".config/korimba/korimba.ini";
        if (c.savedBefore) {
            home.MakeDir(".config");
            home.MakeDir(".config/korimba");
            home.MakeFile(
                ".config/korimba/korimba.ini",
                "[KorimbaINI]\r\nExecuteFolder=" + (home / "old") + "\r\nAddFileName=x\r\n");
        }
        std::vector<std::string> argv = {Program()};
        std::vector<std::string> env = Environment(home.path());
        if (c.platformOption) {
            argv.insert(argv.end(), {"-platform", "offscreen"});
            env.erase(env.begin() + 2);  // no QT_QPA_PLATFORM, no DISPLAY
        }
        if (c.folderArg != nullptr)
            argv.push_back(home / c.folderArg);

        const auto failure = RunInChild(
            [&] {
                const Finished run = RunProgram(argv, env, c.signal);
                if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0)
                    return "korimba ended with status " + std::to_string(run.status);
                return std::string();
            },
            Privileges::DropRoot, home.path());
        if (!failure)
            GTEST_SKIP() << "cannot run as an unprivileged user here";
        EXPECT_EQ(*failure, "");
        EXPECT_EQ(ReadFile(ini), "[KorimbaINI]\r\nExecuteFolder=" + (home / c.savedFolder) +
                                     "\r\nAddFileName=" + (c.savedBefore ? "x" : "") +
                                     "\r\nDataLength=4\r\nSort=UPPER\r\n");
        struct stat st {};
        ASSERT_EQ(stat((home / ".config/korimba").c_str(), &st), 0);
        if (!c.savedBefore) {
            EXPECT_EQ(st.st_mode & 07777, 0700u);
        }
        EXPECT_NE(st.st_uid, 0u) << "made by the user, not by root";
    }
}

}  // namespace
}  // namespace korimba::testing
