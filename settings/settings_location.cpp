/*
 * Picks the settings file's path by probing the disk, executable's directory first, and hands back
 * with it the folder that MakeConfigFolder creates later, so choosing a place creates nothing.
 */
#include "settings/settings_location.h"

#include "platform/file_system.h"
#include "platform/user_folders.h"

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
        // For the root, "" still joins to "/korimba.ini" above, but the writability check needs a
        // real directory name.
        const std::string folder = exeDir->empty() ? std::string("/") : *exeDir;
        const bool present = platform::StatusOfPath(beside).ok();
        // Without a config home the path beside the executable is returned even if unwritable.
        if (present || platform::CheckWritable(folder).ok() || configHome.empty()) {
            return {beside, std::string()};
        }
    } else if (configHome.empty()) {
        return {};  // nowhere to look: Load keeps the defaults, Save writes nothing
    }
    std::string folder = configHome;
    // back() needs a non-empty string; both branches above have already returned for an empty
    // configHome.
    if (folder.back() != '/')
        folder += '/';
    folder += kConfigSubfolder;
    return {folder + "/" + std::string(kSettingsFileName), folder};
}

void MakeConfigFolder(const SettingsLocation& location) {
    if (!location.createFolder.empty())
        (void)platform::MakePrivateFolders(location.createFolder);
}

}  // namespace korimba::settings
