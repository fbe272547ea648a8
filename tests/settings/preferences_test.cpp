// korimba.prefs: its defaults, what it keeps, and that korimba.ini beside it
// keeps its five lines.
#include "settings/preferences.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "settings/rename_settings.h"
#include "tests/support/temp_dir.h"

namespace korimba {
namespace {

using testing::TempDir;

TEST(PreferencesTest, ASwitchIsReadAsWrittenAndEverythingElseKeepsItsDefault) {
    TempDir dir;
    const std::string path = dir / "korimba.prefs";
    // The row without a file has to stay first: the file that a later row writes remains in the
    // folder for the rows after it. In the last row the NUL spoils the whole line, so companions=0
    // before it does not count and the default, true, stands.
    const struct {
        const char* what;
        std::optional<std::string> text;  // nothing: no file
        bool companions;
    } cases[] = {
        {"no file", std::nullopt, true},
        {"switched off", "companions=0\n", false},
        {"switched on, CR LF", "companions=1\r\n", true},
        {"the last line wins", "companions=0\ncompanions=1\n", true},
        {"a value that is no switch", "companions=yes\n", true},
        {"comments, blank and broken lines", "# a note\n\nnoequals\ncompanions=0", false},
        {"a NUL in the line", std::string("companions=0\0x\n", 15), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.text)
            dir.MakeFile("korimba.prefs", *c.text);
        Preferences preferences;
        preferences.companions = !c.companions;  // a Load starts from the defaults
        preferences.Load(path);
        EXPECT_EQ(preferences.companions, c.companions);
    }
}

// A window's size and place: read back as written; a value that is no
// size or place leaves the window where the system puts it.
TEST(PreferencesTest, AWindowsPlaceIsReadAsWritten) {
    TempDir dir;
    const std::string path = dir / "korimba.prefs";
    using Place = Preferences::WindowPlace;
    // The size decides whether there is a place at all. A preview_at alone gives nothing, while a
    // good preview_size with an unreadable preview_at still gives 640 by 420 without a position.
    // The two lines may come in either order, and a position may be negative, as -20 is.
    const struct {
        const char* what;
        std::string text;
        std::optional<Place> preview;
    } cases[] = {
        {"none", "companions=1\n", std::nullopt},
        {"a size", "preview_size=640x420\n", Place{640, 420, std::nullopt}},
        {"a size and a place", "preview_size=640x420\npreview_at=-20,35\n",
         Place{640, 420, std::pair(-20, 35)}},
        {"the place first", "preview_at=10,20\npreview_size=800x600\n",
         Place{800, 600, std::pair(10, 20)}},
        {"a place without a size", "preview_at=10,20\n", std::nullopt},
        {"no size", "preview_size=640\n", std::nullopt},
        {"a size of nothing", "preview_size=0x420\n", std::nullopt},
        {"a size beyond any screen", "preview_size=99999x420\n", std::nullopt},
        {"trailing bytes", "preview_size=640x420px\n", std::nullopt},
        {"a place that is no place", "preview_size=640x420\npreview_at=a,b\n",
         Place{640, 420, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.MakeFile("korimba.prefs", c.text);
        Preferences preferences;
        preferences.Load(path);
        // Compares the whole optional, so a row that expects nothing fails if even a partly read
        // window is kept.
        EXPECT_EQ(preferences.preview, c.preview);
        // What is saved reads back the same.
        ASSERT_TRUE(preferences.Save(path).ok());
        Preferences again;
        again.Load(path);
        EXPECT_EQ(again.preview, c.preview);
    }
}

TEST(PreferencesTest, KeysOfALaterKorimbaAreKept) {
    TempDir dir;
    const std::string path = dir / "korimba.prefs";
    // Two of these keys are unknown to Preferences. Save puts its own line first and then the
    // unknown ones in their old order, so companions moves from second to first. The value a=b
    // shows that a further equals sign is kept.
    dir.MakeFile("korimba.prefs", "previewWidth=640\ncompanions=1\nfuture=a=b\n");
    Preferences preferences;
    preferences.Load(path);
    preferences.companions = false;
    ASSERT_TRUE(preferences.Save(path).ok());
    EXPECT_EQ(dir.Read("korimba.prefs"), "companions=0\npreviewWidth=640\nfuture=a=b\n");
}

TEST(PreferencesTest, TheyLiveBesideKorimbaIniWhichKeepsItsFiveLines) {
    TempDir dir;
    settings::SettingsLocation location{dir / "config/korimba/korimba.ini", dir / "config/korimba"};
    CRenameSettings ini;
    ini.Load(location.path);
    // The ini file is saved first, which also makes the config folder, so that there is a real
    // file whose bytes can be compared after the preferences are saved.
    ini.executeFolder = "/photos";
    ASSERT_TRUE(ini.Save(location).ok());
    const std::string before = dir.Read("config/korimba/korimba.ini");

    Preferences preferences;
    preferences.companions = false;
    ASSERT_TRUE(preferences.Save(location).ok());
    // A window that was never set adds no line of its own, so the switch is the whole file.
    EXPECT_EQ(dir.Read("config/korimba/korimba.prefs"), "companions=0\n");
    EXPECT_EQ(dir.Read("config/korimba/korimba.ini"), before);
    Preferences again;
    again.Load(location);
    EXPECT_FALSE(again.companions);
    EXPECT_EQ(Preferences::PathBeside("/usr/bin/korimba.ini"), "/usr/bin/korimba.prefs");
}

}  // namespace
}  // namespace korimba
