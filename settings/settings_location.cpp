#include "settings/settings_location.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


namespace korimba::settings {

namespace {

constexpr std::string_view kConfigSubfolder = "korimba";

}  // namespace

std::string DirectoryOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return std::string();
    return std::string(path.substr(0, slash));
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

}  // namespace korimba::settings
