// korimba: the batch renamer's window.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/rename_app.h"
#include "platform/current_directory.h"
#include "platform/local_socket.h"
#include "platform/memory.h"
#include "ui/strings.h"

// Settles the command line and the display before Qt is started, so that --help, --version and
// usage errors work without a display. The exit status is 2 for a bad command line and 1 where no
// display is found.
int main(int argc, char** argv) {
    korimba::platform::ReturnLargeBlocksAtOnce();
    // With argc 0 the range is empty instead of starting past its end.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const korimba::WindowCommand command =
        korimba::ParseWindowCommand(args, korimba::platform::CurrentDirectory());
    switch (command.action) {
        case korimba::WindowCommand::Action::Help:
            // The view spans a whole string literal, so data() ends in the null that fputs needs.
            std::fputs(korimba::WindowUsageText().data(), stdout);
            return 0;
        case korimba::WindowCommand::Action::Version:
            std::printf("%s\n", korimba::ui::text::kVersion);
            return 0;
        case korimba::WindowCommand::Action::Usage:
            std::fprintf(stderr, "korimba: %s\n", command.error.c_str());
            return 2;
        case korimba::WindowCommand::Action::Open:
            break;
    }
    // An unset variable reads as an empty one, as a std::string cannot be made from null.
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value != nullptr ? value : "");
    };
    const korimba::DisplayChoice display =
        korimba::ChooseDisplay(command.platform, variable("QT_QPA_PLATFORM"), variable("DISPLAY"),
                               variable("WAYLAND_DISPLAY"));
    if (!display.found) {
        std::fprintf(stderr, "%s\n", korimba::kNoDisplayMessage);
        return 1;
    }
    // A display whose socket is there but takes no connection yet (a server
    // starting, or one too busy to listen) is waited for; what Qt then
    // cannot open, it says why.
    const korimba::DisplaySocket socket = korimba::DisplaySocketOf(
        display, {variable("QT_QPA_PLATFORM"), variable("DISPLAY"), variable("WAYLAND_DISPLAY"),
                  variable("XDG_SESSION_TYPE"), variable("XDG_RUNTIME_DIR")});
    // A remote X display or offscreen has no path and goes straight to Qt. The wait's result is
    // dropped because Qt tries the display either way.
    if (!socket.path.empty()) {
        (void)korimba::platform::WaitForSocket(
            socket.path, std::chrono::milliseconds(korimba::kDisplayPatienceMs));
    }
    korimba::CRenameApp app(argv[0], display.platform, socket.name);
    return app.InitInstance(command.folder);
}
