#include "settings/settings_location.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace korimba::settings {

namespace {

constexpr std::string_view kConfigSubfolder = "korimba";

bool IsAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

// The home directory from the password database (for a process started
// without $HOME); empty where there is no entry.
std::string PasswordHome() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    while (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    if (found == nullptr || !IsAbsolute(found->pw_dir))
        return std::string();
    return found->pw_dir;
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string DirectoryOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return std::string();
    return std::string(path.substr(0, slash));
}

std::string UserConfigHome() {
    // Relative values are to be ignored (XDG Base Directory rules).
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); IsAbsolute(xdg))
        return xdg;
    std::string home;
    if (const char* env = std::getenv("HOME"); IsAbsolute(env)) {
        home = env;
    } else {
        home = PasswordHome();
    }
    if (home.empty())
        return std::string();
    if (home.back() != '/')
        home += '/';
    return home + ".config";
}

SettingsLocation LocateSettingsFile(const std::optional<std::string>& exeDir,
                                    const std::string& configHome) {
    if (exeDir) {
        const std::string beside = *exeDir + "/" + std::string(kSettingsFileName);
        const std::string folder = exeDir->empty() ? std::string("/") : *exeDir;
        struct stat st;
        const bool present = stat(beside.c_str(), &st) == 0;
        if (present || faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0 ||
            configHome.empty()) {
            return {beside, std::string()};
        }
    } else if (configHome.empty()) {
        return {};  // nowhere to look: Load keeps the defaults, Save writes nothing
    }
    std::string folder = configHome;
    if (folder.back() != '/')
        folder += '/';
    folder += kConfigSubfolder;
    return {folder + "/" + std::string(kSettingsFileName), folder};
}

bool MakeFolders(const std::string& folder) {
    if (folder.empty())
        return false;
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        // Failures here show in the last mkdir or the final test.
        mkdir(folder.substr(0, slash).c_str(), 0700);
    }
    mkdir(folder.c_str(), 0700);
    return IsDirectory(folder);
}

}  // namespace korimba::settings
