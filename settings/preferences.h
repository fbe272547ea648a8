// Korimba's own preferences: what the window remembers beyond the four
// settings of korimba.ini (whose five lines stay exactly as they are), such
// as its switches. They live in korimba.prefs beside korimba.ini, wherever
// that lives, as key=value lines; keys this Korimba does not know (written
// by a later one) are kept as they are when it writes the file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"
#include "settings/settings_location.h"

namespace korimba {

class Preferences {
  public:
    // A photo's companion files keep its number (関連ファイルも同じ番号にする):
    // on unless switched off.
    bool companions = true;

    // Where a window was when it was last closed: its size, and its place
    // where the window system lets a window place itself (X11).
    struct WindowPlace {
        int width = 0;
        int height = 0;
        std::optional<std::pair<int, int>> at;  // x, y of its frame

        bool operator==(const WindowPlace&) const = default;
    };
    // The preview window's (プレビュー); none until it was first closed.
    std::optional<WindowPlace> preview;

    // Takes what `path` says over the defaults; a file that is missing,
    // cannot be read or holds what is not a preference leaves them.
    void Load(const std::string& path);
    // Writes every preference, and the keys kept, to `path` durably: the old
    // file is replaced whole or not at all.
    platform::Result<void> Save(const std::string& path) const;

    // The same beside the settings file (`location`, as
    // CRenameSettings::SettingsFileLocation gives it); its config folder is
    // made first where it lives there.
    void Load(const settings::SettingsLocation& location);
    platform::Result<void> Save(const settings::SettingsLocation& location) const;

    // The preferences file beside the settings file `iniPath`.
    static std::string PathBeside(const std::string& iniPath);

  private:
    std::vector<std::pair<std::string, std::string>> kept_;  // keys not known here
};

inline constexpr std::string_view kPreferencesFileName = "korimba.prefs";

}  // namespace korimba
