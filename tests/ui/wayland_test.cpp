// The window under a Wayland compositor: a headless weston of the test's own
// (its own runtime folder and socket), started before the QApplication of
// this process, which then opens its windows there. Where weston cannot
// start, every case is skipped with the reason.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/ui/dialog_fixture.h"
#include "tests/ui/progress_watch.h"
#include "ui/box_text.h"
#include "ui/language.h"
#include "ui/strings.h"

extern char** environ;

namespace korimba::testing {
namespace {

constexpr char kSocket[] = "korimba-test-0";

// Starts `argv` with the process's environment plus `extra`, stdin from
// /dev/null, stdout to `out` and stderr to `err` (descriptors, or -1 for
// /dev/null). The pid, or -1.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra, int out,
            int err) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<char*> args = ExecArray(argv);
    std::vector<char*> vars = ExecArray(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (out >= 0)
        posix_spawn_file_actions_adddup2(&actions, out, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (err >= 0)
        posix_spawn_file_actions_adddup2(&actions, err, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), vars.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// Waits for `pid` to end, at most `limit`; its status as waitpid gives it,
// or -1 where it did not end (it is then killed).
int WaitFor(pid_t pid, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return status;
        if (done < 0)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// A headless weston with a runtime folder of its own, for the length of the
// process's tests.
class Weston {
  public:
    Weston() {
        chmod(runtime_.path().c_str(), 0700);  // Wayland wants it private
        const int log =
            open((runtime_ / "weston.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_ = Spawn({"weston", "--backend=headless-backend.so", "--use-pixman", "--no-config",
                      "--idle-time=0", std::string("--socket=") + kSocket},
                     {"XDG_RUNTIME_DIR=" + runtime_.path()}, log, log);
        if (log >= 0)
            close(log);
        if (pid_ < 0) {
            why_ = "weston is not installed (Debian package weston)";
            return;
        }
        // Up once its socket is there; a weston that cannot start ends.
        for (int i = 0; i < 500; ++i) {
            if (runtime_.Exists(kSocket))
                return;
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                why_ = "weston could not start: " + runtime_.Read("weston.log");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        why_ = "weston made no socket within 10 s: " + runtime_.Read("weston.log");
    }
    ~Weston() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            WaitFor(pid_, std::chrono::seconds(10));
        }
    }
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    // Empty while it runs; otherwise why it does not.
    const std::string& why() const { return why_; }
    const std::string& runtimeDir() const { return runtime_.path(); }

  private:
    TempDir runtime_;
    pid_t pid_ = -1;
    std::string why_;
};

Weston* weston = nullptr;

class WaylandTest : public DialogTest {
  protected:
    void SetUp() override {
        if (!weston->why().empty())
            GTEST_SKIP() << weston->why();
        ASSERT_EQ(QGuiApplication::platformName(), "wayland");
    }
};

// The dialog lists its folder, runs, shows the About box, the window menu,
// a message box and the progress window as Wayland windows, and saves its
// settings as it closes.
TEST_F(WaylandTest, TheDialogListsRunsAndShowsEachOfItsWindows) {
    for (int i = 1; i <= 30; ++i)
        files.MakeFile("IMG_" + std::to_string(1000 + i) + ".jpg", std::string(i, 'x'));
    WriteIni("photo", 3, true);
    auto dlg = Open();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    ASSERT_EQ(dlg->fileList().Count(), 30u);

    // The run, over the progress window: 90 ms of the dialog's clock a
    // move, and a wait at the 15th until the window has shown.
    dlg->OnClickSelectAll();
    Gate gate;
    const SlowMoves slow(prompter.clock, gate, 15);
    bool progressShown = false;
    ProgressWatch watch([&](ui::ProgressDlg& progress) {
        progressShown = QTest::qWaitForWindowExposed(&progress);
        gate.Open();
    });
    dlg->RenumberSelectedFiles();
    EXPECT_TRUE(progressShown);
    EXPECT_FALSE(gate.stuck());
    EXPECT_TRUE(files.Exists("photo001.jpg"));
    EXPECT_TRUE(files.Exists("photo030.jpg"));
    EXPECT_TRUE(prompter.messages.empty());

    bool aboutShown = false;
    prompter.onModal = [&](QDialog& about) {
        about.show();
        aboutShown = QTest::qWaitForWindowExposed(&about);
        about.accept();
    };
    dlg->ShowAboutBox();
    EXPECT_TRUE(aboutShown);

    bool menuShown = false;
    prompter.onMenu = [&](QMenu& menu) {
        menu.popup(dlg->mapToGlobal(QPoint(10, 10)));
        menuShown = QTest::qWaitForWindowExposed(&menu);
        menu.close();
    };
    dlg->ShowWindowMenu(dlg->mapToGlobal(QPoint(10, 10)));
    EXPECT_TRUE(menuShown);

    // The maximize button of Qt's own decoration (drawn on every window
    // here, whatever the window asks) is taken back: the dialog returns to
    // its one size, and the compositor never sees it keep its own size while
    // configured maximized (weston ends the connection for that).
    const QSize size = dlg->size();
    dlg->windowHandle()->setWindowStates(Qt::WindowMaximized);  // as the button does
    const auto back = [&] {
        return !(dlg->windowState() & Qt::WindowMaximized) && dlg->size() == size &&
               dlg->maximumSize() == size;
    };
    for (int waited = 0; waited < 3000 && !back(); waited += 20)
        QTest::qWait(20);
    EXPECT_TRUE(back()) << dlg->width() << "x" << dlg->height();

    // The preview window beside it: shown, its lines made; closed, its size
    // is remembered but no place (Wayland places every window itself).
    dlg->OnClickSelectAll();
    dlg->OnMenuPreview();
    ui::PreviewWindow* preview = dlg->previewWindow();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(preview));
    EXPECT_TRUE(preview->WaitUntilShown());
    EXPECT_EQ(preview->model()->rowCount(), 30);
    preview->close();
    ASSERT_TRUE(dlg->preferences().preview.has_value());
    EXPECT_FALSE(dlg->preferences().preview->at.has_value());

    const auto box = ui::MakeMessageBox(QMessageBox::Question, ui::CRenameDlg::ApplicationTitle(),
                                        ui::text::Q(ui::text::kCloseDuringWork),
                                        QMessageBox::Yes | QMessageBox::No, dlg.get());
    box->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    box->button(QMessageBox::No)->click();

    dlg->SaveAndClose();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(SavedSettings().executeFolder, files.path());
    EXPECT_EQ(SavedSettings().addFileName, "photo");
}

// What became of a run of the program (a copy in `bin`) on `files`: whether
// it made its window, and its exit status once SIGTERM closed it.
struct ProgramRun {
    bool windowMade = false;
    int status = -1;
    std::string said;  // the start of its stderr
};
ProgramRun RunProgramOnWayland(const std::string& program, const std::string& folder,
                               const std::vector<std::string>& env,
                               const std::function<void()>& meanwhile = {}) {
    ProgramRun run;
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0)
        return run;
    // WAYLAND_DEBUG: the client's requests on stderr, among them the title
    // of its window once that is made. `env` sets the variables over the
    // process's own.
    std::vector<std::string> argv = {
        "env", "-u", "DISPLAY", "-u", "QT_QPA_PLATFORM", "WAYLAND_DEBUG=client"};
    argv.insert(argv.end(), env.begin(), env.end());
    argv.insert(argv.end(), {program, folder});
    const pid_t pid = Spawn(argv, {}, -1, err[1]);
    close(err[1]);
    if (pid <= 0) {
        close(err[0]);
        return run;
    }
    if (meanwhile)
        meanwhile();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!run.windowMade && std::chrono::steady_clock::now() < end) {
        pollfd readable{err[0], POLLIN, 0};
        if (poll(&readable, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(err[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        run.said.append(buffer, static_cast<std::size_t>(n));
        run.windowMade = run.said.find("xdg_toplevel") != std::string::npos &&
                         run.said.find("set_title(\"Korimba\")") != std::string::npos;
    }
    kill(pid, SIGTERM);
    // Drained meanwhile, so that the program never blocks on a full pipe.
    std::thread drain([fd = err[0]] {
        char buffer[4096];
        while (read(fd, buffer, sizeof buffer) > 0) {
        }
    });
    run.status = WaitFor(pid, std::chrono::seconds(30));
    drain.join();
    close(err[0]);
    run.said.resize(std::min<std::size_t>(run.said.size(), 2000));
    return run;
}

// The program itself, with only WAYLAND_DISPLAY to go by (no DISPLAY, no
// QT_QPA_PLATFORM): it opens its window on Wayland, and SIGTERM closes it
// as 終了 does, korimba.ini saved. The program is a copy in a folder of the
// test's own, so that its korimba.ini is written there.
TEST_F(WaylandTest, TheProgramOpensOnWaylandAndClosesOnSigterm) {
    TempDir bin;
    const std::string program = bin / "korimba";
    ASSERT_EQ(std::system(("cp " KORIMBA_PROGRAM " '" + program + "'").c_str()), 0);
    const ProgramRun run = RunProgramOnWayland(program, files.path(), {});
    EXPECT_TRUE(run.windowMade) << run.said;
    ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(ReadFileAt(bin / "korimba.ini"),
              "[KorimbaINI]\r\nExecuteFolder=" + files.path() +
                  "\r\nAddFileName=\r\nDataLength=4\r\nSort=UPPER\r\n");
}

// A compositor whose socket is there but does not listen yet (one still
// starting) is waited for: the compositor's socket takes that name three
// seconds later (long after the program has tried it, well within the five
// it waits), and the window opens there.
TEST_F(WaylandTest, ADisplayThatListensLateIsWaitedFor) {
    TempDir bin;
    const std::string program = bin / "korimba";
    ASSERT_EQ(std::system(("cp " KORIMBA_PROGRAM " '" + program + "'").c_str()), 0);
    const std::string runtime = weston->runtimeDir();
    const std::string late = runtime + "/korimba-late";
    const int starting = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(starting, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, late.c_str(), late.size() + 1);
    ASSERT_EQ(bind(starting, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const ProgramRun run =
        RunProgramOnWayland(program, files.path(), {"WAYLAND_DISPLAY=korimba-late"}, [&] {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            // The compositor's own socket, under the name the program waits on.
            const std::string ready = runtime + "/korimba-late-ready";
            EXPECT_EQ(link((runtime + "/" + kSocket).c_str(), ready.c_str()), 0);
            EXPECT_EQ(rename(ready.c_str(), late.c_str()), 0);
        });
    close(starting);
    unlink(late.c_str());
    EXPECT_TRUE(run.windowMade) << run.said;
    ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.said;
}

}  // namespace
}  // namespace korimba::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    korimba::testing::Weston weston;
    korimba::testing::weston = &weston;
    if (!weston.why().empty())
        return RUN_ALL_TESTS();  // every case says why it is skipped
    setenv("XDG_RUNTIME_DIR", weston.runtimeDir().c_str(), 1);
    setenv("WAYLAND_DISPLAY", korimba::testing::kSocket, 1);
    setenv("QT_QPA_PLATFORM", "wayland", 1);
    unsetenv("DISPLAY");
    QApplication app(argc, argv);
    const korimba::ui::WindowLanguage language;
    return RUN_ALL_TESTS();
}
