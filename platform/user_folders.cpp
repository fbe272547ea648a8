#include "platform/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

namespace korimba::platform {
namespace {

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

// `variable` where it is absolute, else <home>/<underHome>.
std::string XdgFolder(const char* variable, const char* underHome) {
    if (const char* xdg = std::getenv(variable); IsAbsolute(xdg))
        return xdg;
    std::string home = UserHome();
    if (home.empty())
        return std::string();
    if (home.back() != '/')
        home += '/';
    return home + underHome;
}

}  // namespace

std::uint32_t EffectiveUser() {
    return geteuid();
}

std::string UserHome() {
    if (const char* env = std::getenv("HOME"); IsAbsolute(env))
        return env;
    return PasswordHome();
}

std::string UserConfigHome() {
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string UserStateHome() {
    return XdgFolder("XDG_STATE_HOME", ".local/state");
}

Result<void> MakePrivateFolders(const std::string& folder) {
    if (folder.empty())
        return Error(ENOENT, "mkdir");
    // A parent that could not be made (a full disk) makes every mkdir
    // after it fail with ENOENT: the first such failure is the reason.
    std::optional<Error> parentFailed;
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        if (mkdir(folder.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST && !parentFailed)
            parentFailed = Error::FromErrno("mkdir");
    }
    int made = mkdir(folder.c_str(), 0700) == 0 ? 0 : errno;
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) {
        if (made == ENOENT && parentFailed)
            return *parentFailed;
        if (made != 0 && made != EEXIST)
            return Error(made, "mkdir");
        return Error::FromErrno("stat");
    }
    if (!S_ISDIR(st.st_mode))
        return Error(ENOTDIR, "mkdir");
    return {};
}

}  // namespace korimba::platform
