// Where korimba.ini lives: beside the executable, or in the user's config
// home where the executable's directory cannot take it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korimba::settings {

inline constexpr std::string_view kSettingsFileName = "korimba.ini";

// The directory part of an absolute path: everything before its last '/'.
// "/usr/bin/korimba" gives "/usr/bin"; "/korimba" gives "" (the root).
// Every 0x2F byte separates, whatever the locale's code page: the kernel
// splits paths there, and no Shift-JIS trail byte is 0x2F. A backslash or a
// colon is an ordinary byte of a name.
std::string DirectoryOf(std::string_view path);

struct SettingsLocation {
    std::string path;  // the settings file; empty where none can be named
    std::string
        createFolder;  // the config folder that Save makes first; empty beside the executable
};

// The settings file for an executable in `exeDir` (as GetExeDirectory gives
// it; nullopt where the executable's path is unknown), with `configHome` as
// platform::UserConfigHome gives it. korimba.ini beside the executable wins where it
// exists or where that directory is writable; otherwise
// <configHome>/korimba/korimba.ini.
SettingsLocation LocateSettingsFile(const std::optional<std::string>& exeDir,
                                    const std::string& configHome);

// Makes `location`'s config folder (where it has one) before a file is
// written there. It is made only when there is something to write in it; one
// that cannot be made shows as the file not being written.
void MakeConfigFolder(const SettingsLocation& location);

}  // namespace korimba::settings
