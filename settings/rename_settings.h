// The four values that live on from one run of Korimba to the next, and the
// korimba.ini file that carries them.
#pragma once

#include <string>

#include "platform/result.h"
#include "settings/settings_location.h"
#include "settings/sort_ids.h"

namespace korimba {

class CRenameSettings {
  public:
    CRenameSettings() = default;
    CRenameSettings(const CRenameSettings&) = default;
    CRenameSettings& operator=(const CRenameSettings&) = default;
    CRenameSettings(CRenameSettings&&) = default;
    CRenameSettings& operator=(CRenameSettings&&) = default;
    virtual ~CRenameSettings();

    int dataLength = 4;         // number of digits: 1..10 after Load
    int sort = IDC_ASCENDING;   // IDC_ASCENDING or IDC_DESCENDING after Load
    std::string addFileName;    // bytes, as the file holds them; may be empty
    std::string executeFolder;  // bytes; never empty after Load

    // Sets the defaults (4 digits, ascending, no added name, the current
    // directory as folder), then takes what the settings file says. A file
    // that is missing or cannot be read leaves the defaults; nothing is shown.
    void Load();
    // Writes the five lines of the settings file, making the user's config
    // folder first where the file lives there. Where the file's folder is
    // writable the old file is replaced whole or not at all; a writable file
    // in a folder that is not is written in place (the only way there); a
    // file the user may not write is left alone (no failure). Fails where
    // the file could not be written; the old one then stays as it was.
    platform::Result<void> Save();

    // The same against an explicit file; its folder must exist.
    void Load(const std::string& iniPath);
    platform::Result<void> Save(const std::string& iniPath);
    // The same against `location`: its createFolder (if any) is made first.
    platform::Result<void> Save(const settings::SettingsLocation& location);

    // The running executable's directory without a trailing '/' (empty for
    // the root directory, or where the executable's path cannot be read).
    static std::string GetExeDirectory();
    // korimba.ini beside the executable; where that directory is not writable
    // and holds no korimba.ini, korimba/korimba.ini in the user's config home
    // ($XDG_CONFIG_HOME, else ~/.config).
    static std::string SettingsFilePath();
    // The same with the config folder that Save makes first (see
    // settings::LocateSettingsFile).
    static settings::SettingsLocation SettingsFileLocation();
};

}  // namespace korimba
