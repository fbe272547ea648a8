// The window's command line: the folder it opens on, made absolute, its
// options, and the display it opens on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "tests/support/temp_dir.h"

namespace korimba::testing {
namespace {

TEST(WindowCommandTest, ReadsOneFolderMadeAbsoluteAndTheTwoOptions) {
    TempDir cwd;
    cwd.MakeDir("photos");
    cwd.MakeDir("photos/2024");
    const std::string here = cwd.path();
    using Action = WindowCommand::Action;
    const struct {
        std::vector<std::string> args;
        Action action;
        std::string folder;
        std::string platform = {};
    } cases[] = {
        {{}, Action::Open, ""},
        {{"-platform", "offscreen", "photos"}, Action::Open, here + "/photos", "offscreen"},
        {{"photos", "-platform", "wayland"}, Action::Open, here + "/photos", "wayland"},
        {{"--", "-platform"}, Action::Open, here + "/-platform"},
        {{"-platform"}, Action::Usage, ""},
        {{"-platform", ""}, Action::Usage, ""},
        {{"photos"}, Action::Open, here + "/photos"},
        {{"photos/"}, Action::Open, here + "/photos"},
        {{"./photos//2024/."}, Action::Open, here + "/photos/2024"},
        {{"photos/2024/.."}, Action::Open, here + "/photos"},
        {{"."}, Action::Open, here},
        {{"/"}, Action::Open, "/"},
        {{"/.."}, Action::Open, "/"},
        {{"missing/.."}, Action::Open, here + "/missing/.."},  // no folder to stand for it
        {{"/abs/olute"}, Action::Open, "/abs/olute"},
        {{"--", "-dash"}, Action::Open, here + "/-dash"},
        {{"-"}, Action::Open, here + "/-"},
        {{"--help"}, Action::Help, ""},
        {{"-h"}, Action::Help, ""},
        {{"photos", "--version"}, Action::Version, ""},
        {{"--bogus"}, Action::Usage, ""},
        {{"-dash"}, Action::Usage, ""},
        {{"a", "b"}, Action::Usage, ""},
        {{""}, Action::Usage, ""},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += "[" + a + "]";
        SCOPED_TRACE(shown);
        const WindowCommand command = ParseWindowCommand(c.args, here);
        EXPECT_EQ(command.action, c.action);
        EXPECT_EQ(command.folder, c.folder);
        EXPECT_EQ(command.error.empty(), c.action != Action::Usage);
        if (c.action == Action::Open) {
            EXPECT_EQ(command.platform, c.platform);
        }
    }
}

// Where the window opens: a platform chosen is taken as it stands; without
// one, an X display as Qt chooses, Wayland where it is the only display,
// and nowhere where there is none (korimba then says so and ends).
TEST(WindowCommandTest, TheWindowOpensOnTheDisplayThereIs) {
    const struct {
        const char* what;
        const char* option;
        const char* qpa;
        const char* display;
        const char* wayland;
        bool found;
        const char* platform;
    } cases[] = {
        {"nothing at all", "", "", "", "", false, ""},
        {"X11", "", "", ":0", "", true, ""},
        {"X11 and Wayland: Qt chooses by the session", "", "", ":0", "wayland-0", true, ""},
        {"Wayland only", "", "", "", "wayland-0", true, "wayland"},
        {"QT_QPA_PLATFORM without a display", "", "offscreen", "", "", true, ""},
        {"QT_QPA_PLATFORM over Wayland", "", "xcb", "", "wayland-0", true, ""},
        {"-platform without a display", "offscreen", "", "", "", true, "offscreen"},
        {"-platform over QT_QPA_PLATFORM", "offscreen", "xcb", ":0", "", true, "offscreen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DisplayChoice choice = ChooseDisplay(c.option, c.qpa, c.display, c.wayland);
        EXPECT_EQ(choice.found, c.found);
        EXPECT_EQ(choice.platform, c.platform);
    }
}

// The display Qt opens, named for messages, and its local socket to wait
// for: X11's by its number, Wayland's in the runtime folder (or as given,
// absolute); none for a remote X display or a platform without a display.
TEST(WindowCommandTest, TheDisplaysSocketIsFoundAsQtWouldOpenIt) {
    const struct {
        const char* what;
        DisplayChoice choice;
        DisplayEnvironment env;
        const char* name;
        const char* path;
    } cases[] = {
        {"X11", {true, ""}, {"", ":0", "", "", "/run/user/1"}, "DISPLAY=:0", "/tmp/.X11-unix/X0"},
        {"X11, a screen",
         {true, ""},
         {"", "unix:12.1", "", "", ""},
         "DISPLAY=unix:12.1",
         "/tmp/.X11-unix/X12"},
        {"X11 over the network", {true, ""}, {"", "host:0", "", "", ""}, "DISPLAY=host:0", ""},
        {"a Wayland session with X11 too",
         {true, ""},
         {"", ":0", "wayland-1", "wayland", "/run/user/1"},
         "WAYLAND_DISPLAY=wayland-1",
         "/run/user/1/wayland-1"},
        {"an X11 session with Wayland too",
         {true, ""},
         {"", ":0", "wayland-1", "x11", "/run/user/1"},
         "DISPLAY=:0",
         "/tmp/.X11-unix/X0"},
        {"Wayland only",
         {true, "wayland"},
         {"", "", "w", "", "/run/user/1"},
         "WAYLAND_DISPLAY=w",
         "/run/user/1/w"},
        {"Wayland by an absolute path",
         {true, "wayland"},
         {"", "", "/tmp/w.sock", "", "/run/user/1"},
         "WAYLAND_DISPLAY=/tmp/w.sock",
         "/tmp/w.sock"},
        {"Wayland without a runtime folder",
         {true, "wayland"},
         {"", "", "w", "", ""},
         "WAYLAND_DISPLAY=w",
         ""},
        {"QT_QPA_PLATFORM=xcb",
         {true, ""},
         {"xcb", ":3", "w", "wayland", "/r"},
         "DISPLAY=:3",
         "/tmp/.X11-unix/X3"},
        {"offscreen", {true, "offscreen"}, {"", ":0", "", "", ""}, "-platform offscreen", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DisplaySocket socket = DisplaySocketOf(c.choice, c.env);
        EXPECT_EQ(socket.name, c.name);
        EXPECT_EQ(socket.path, c.path);
    }
}

TEST(WindowCommandTest, DotDotAfterALinkFollowsTheLink) {
    TempDir cwd;
    cwd.MakeDir("real");
    cwd.MakeDir("real/inner");
    cwd.MakeDir("elsewhere");
    ASSERT_EQ(symlink((cwd / "real/inner").c_str(), (cwd / "elsewhere/link").c_str()), 0);
    // elsewhere/link/.. is real, not elsewhere: the text keeps the "..".
    EXPECT_EQ(AbsoluteFolder("elsewhere/link/..", cwd.path()), cwd / "elsewhere/link/..");
    EXPECT_EQ(AbsoluteFolder("elsewhere/link", cwd.path()), cwd / "elsewhere/link");
}

}  // namespace
}  // namespace korimba::testing
