// The window's command line: korimba [-platform NAME] [FOLDER], --help,
// --version; and where the window can open.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korimba {

struct WindowCommand {
    enum class Action { Open, Help, Version, Usage } action = Action::Open;
    std::string folder;    // Open: the folder to open on, absolute; empty: the saved one
    std::string error;     // Usage: what is wrong with the command line
    std::string platform;  // -platform NAME: Qt's platform to open on; empty: none chosen
};

// Reads the arguments after the program's name. FOLDER is made absolute
// against `currentDirectory`; a name starting with '-' goes after "--".
WindowCommand ParseWindowCommand(const std::vector<std::string>& args,
                                 const std::string& currentDirectory);

// The usage text that --help prints.
std::string_view WindowUsageText();

// What korimba prints, as its one line on stderr, where it has no display to
// open the window on; it then ends with status 1.
inline constexpr char kNoDisplayMessage[] = "korimba: no display: set DISPLAY or WAYLAND_DISPLAY";

// Where the window opens, from the environment's DISPLAY, WAYLAND_DISPLAY
// and QT_QPA_PLATFORM and the command line's -platform.
struct DisplayChoice {
    bool found = true;     // false: there is no display to open the window on
    std::string platform;  // handed to Qt as -platform; empty: Qt's own choice
};

// A platform chosen with -platform or QT_QPA_PLATFORM (offscreen, say) is
// Qt's to try as it stands. Otherwise the window opens as Qt chooses where
// DISPLAY is set (on X11, or on Wayland in a Wayland session), on Wayland
// where only WAYLAND_DISPLAY is, and nowhere where neither is.
DisplayChoice ChooseDisplay(const std::string& platformOption, const std::string& qpaPlatform,
                            const std::string& display, const std::string& waylandDisplay);

// The display that Qt opens for `choice`, named for messages ("DISPLAY=:0",
// "WAYLAND_DISPLAY=wayland-0") with its local socket, so that a display
// whose server is not listening yet can be waited for. `path` is empty where
// the display has no local socket Korimba knows (a remote X display, a
// platform of no display such as offscreen).
struct DisplaySocket {
    std::string name;
    std::string path;
};
struct DisplayEnvironment {
    std::string qpaPlatform;     // QT_QPA_PLATFORM
    std::string display;         // DISPLAY
    std::string waylandDisplay;  // WAYLAND_DISPLAY
    std::string sessionType;     // XDG_SESSION_TYPE
    std::string runtimeDir;      // XDG_RUNTIME_DIR
};
DisplaySocket DisplaySocketOf(const DisplayChoice& choice, const DisplayEnvironment& env);

// How long a display whose socket is there but takes no connection yet is
// waited for before Qt is left to say why it cannot open it.
inline constexpr int kDisplayPatienceMs = 5000;

// `path` made absolute against `currentDirectory`, with "." and empty
// components and trailing '/' left out; ".." is resolved in the text only
// where that names the same folder (no symbolic link on the way), else the
// path keeps it.
std::string AbsoluteFolder(const std::string& path, const std::string& currentDirectory);

}  // namespace korimba
