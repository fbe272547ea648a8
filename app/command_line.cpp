/*
 * Turns the argument list into one command, and the environment into the display the window is to
 * open on. Parsing makes the folder absolute as it meets it, and looks at the disk only to compare
 * two spellings of that folder. For the display, the result of ChooseDisplay goes on to
 * DisplaySocketOf, which follows Qt's own ranking to name the display and find its local socket.
 * No state is kept between calls, and an empty string stands for a value that is unset or unknown.
 */
#include "app/command_line.h"

#include <iterator>

#include "platform/file_system.h"

namespace korimba {

namespace {

constexpr std::string_view kUsage =
    "Usage: korimba [-platform NAME] [FOLDER]\n"
    "       korimba --help | --version\n"
    "\n"
    "Opens Korimba's window on FOLDER (relative to the current directory), or on\n"
    "the folder of the last session. FOLDER becomes the working folder and is\n"
    "saved when the window closes. A FOLDER that starts with '-' goes after --.\n"
    "The window's texts are Japanese, or English where LANGUAGE and the locale\n"
    "ask for another language.\n"
    "\n"
    "  -platform NAME  open the window on Qt's platform NAME (xcb, wayland,\n"
    "                  offscreen; as QT_QPA_PLATFORM does)\n"
    "  --help          show this text\n"
    "  --version       show the version\n"
    "\n"
    "Settings: korimba.ini beside the program where that folder is writable,\n"
    "else $XDG_CONFIG_HOME/korimba/korimba.ini (~/.config/korimba/korimba.ini).\n";

// Splits at '/', leaving out empty and "." components.
std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The bound is inclusive: after a trailing '/' one more round finds an empty part and drops
    // it. "/a//b/" gives "a" and "b".
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
        start = end + 1;
    }
    return parts;
}

// Each component gets its '/' in front, so the result is absolute and has no trailing '/', except
// for the root itself.
std::string Join(const std::vector<std::string>& parts) {
    if (parts.empty())
        return "/";
    std::string path;
    for (const std::string& part : parts)
        path += "/" + part;
    return path;
}

}  // namespace

std::string_view WindowUsageText() {
    return kUsage;
}

std::string AbsoluteFolder(const std::string& path, const std::string& currentDirectory) {
    if (path.empty() || (path.front() != '/' && currentDirectory.empty()))
        return path;  // no current directory to name: left as given
    const std::string absolute =
        !path.empty() && path.front() == '/' ? path : currentDirectory + "/" + path;
    // "../b/./c" in /home/a becomes "/home/a/../b/c" here, and "/home/b/c" once ".." is resolved
    // below.
    const std::vector<std::string> parts = Components(absolute);
    const std::string plain = Join(parts);

    // A ".." removes the component before it; at the root it is dropped, as "/.." is "/".
    std::vector<std::string> resolved;
    for (const std::string& part : parts) {
        if (part != "..")
            resolved.push_back(part);
        else if (!resolved.empty())
            resolved.pop_back();
    }
    const std::string shortened = Join(resolved);
    // After a symbolic link ".." leads to the parent of the link's target, so the shorter text may
    // name another folder; then the longer one is kept.
    if (shortened != plain && platform::IsSameFile(shortened, plain))
        return shortened;
    return plain;
}

// The first --help, --version or error ends the pass and discards what was gathered: "--help a b"
// is Help, while "a b --help" is Usage.
WindowCommand ParseWindowCommand(const std::vector<std::string>& args,
                                 const std::string& currentDirectory) {
    WindowCommand command;
    bool optionsEnded = false;
    bool haveFolder = false;
    for (auto it = args.begin(); it != args.end(); ++it) {
        const std::string& arg = *it;
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        // A lone "-" is too short for an option and is taken as a folder; after "--" so is
        // everything, a second "--" included.
        if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
            if (arg == "--help" || arg == "-h")
                return {WindowCommand::Action::Help, {}, {}, {}};
            if (arg == "--version")
                return {WindowCommand::Action::Version, {}, {}, {}};
            if (arg == "-platform") {
                if (std::next(it) == args.end() || std::next(it)->empty())
                    return {WindowCommand::Action::Usage, {}, "-platform needs a NAME", {}};
                // Stepping `it` here keeps NAME from being read as a folder. NAME may itself start
                // with '-', and a later -platform replaces an earlier one.
                command.platform = *++it;
                continue;
            }
            return {
                WindowCommand::Action::Usage, {}, "unknown option '" + arg + "' (see --help)", {}};
        }
        if (haveFolder)
            return {WindowCommand::Action::Usage, {}, "only one FOLDER may be given", {}};
        // An empty folder in the command means the saved one, so an empty argument must not pass
        // for it.
        if (arg.empty())
            return {WindowCommand::Action::Usage, {}, "FOLDER may not be empty", {}};
        haveFolder = true;
        command.folder = AbsoluteFolder(arg, currentDirectory);
    }
    return command;
}

DisplayChoice ChooseDisplay(const std::string& platformOption, const std::string& qpaPlatform,
                            const std::string& display, const std::string& waylandDisplay) {
    if (!platformOption.empty())
        return {true, platformOption};
    if (!qpaPlatform.empty() || !display.empty())
        return {true, {}};
    // Qt tries X11 first outside a Wayland session; with no X display
    // there, Wayland is the one to take.
    if (!waylandDisplay.empty())
        return {true, "wayland"};
    return {false, {}};
}

namespace {

// The local socket of the X display `display` (":0", ":0.1", "unix:0"),
// empty for one reached over the network ("host:0") or not understood.
std::string XSocketOf(const std::string& display) {
    // The last colon is the one before the display number, so "::1:0" has the host "::1" and
    // counts as remote.
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos)
        return {};
    const std::string host = display.substr(0, colon);
    if (!host.empty() && host != "unix")
        return {};
    std::string number = display.substr(colon + 1);
    // The screen is cut off because a server's screens share one socket: ":0.1" gives "0" and so
    // /tmp/.X11-unix/X0.
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return {};
    return "/tmp/.X11-unix/X" + number;
}

}  // namespace

DisplaySocket DisplaySocketOf(const DisplayChoice& choice, const DisplayEnvironment& env) {
    std::string platform = !choice.platform.empty() ? choice.platform : env.qpaPlatform;
    if (platform.empty()) {
        // Qt's own choice: Wayland in a Wayland session, else X11.
        platform = env.sessionType == "wayland" && !env.waylandDisplay.empty() ? "wayland" : "xcb";
    }
    // Matching the prefix also takes in variants such as "wayland-egl".
    if (platform.starts_with("wayland")) {
        const std::string name = env.waylandDisplay.empty() ? "wayland-0" : env.waylandDisplay;
        std::string path;
        // WAYLAND_DISPLAY may be a full socket path. A plain name is looked up in the runtime
        // folder; without one the path stays empty and there is nothing to wait for.
        if (name.front() == '/')
            path = name;
        else if (!env.runtimeDir.empty())
            path = env.runtimeDir + "/" + name;
        return {"WAYLAND_DISPLAY=" + name, path};
    }
    if (platform.starts_with("xcb"))
        return {"DISPLAY=" + env.display, XSocketOf(env.display)};
    return {"-platform " + platform, {}};
}

}  // namespace korimba
