// Where korimba.ini is looked for and written.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/current_directory.h"
#include "settings/rename_settings.h"
#include "settings/settings_location.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace korimba::settings {
namespace {

using testing::Privileges;
using testing::RunInChild;
using testing::ScopedEnv;
using testing::TempDir;

// DirectoryOf works on plain bytes: colons, backslashes and bytes outside ASCII are ordinary parts
// of a folder name. In /opt/a:b/korimba the last slash is at offset 8, so the first 8 bytes,
// /opt/a:b, are the directory.
TEST(SettingsLocation, DirectoryOfCutsAtTheLastSlashOnly) {
    const struct {
        const char* path;
        const char* directory;
    } cases[] = {
        {"/usr/bin/korimba", "/usr/bin"},
        {"/korimba", ""},  // the root: the file becomes /korimba.ini
        {"/opt/a:b/korimba", "/opt/a:b"},
        {"/opt/back\\slash/korimba", "/opt/back\\slash"},
        {"/opt/\x95\x5c/korimba", "/opt/\x95\x5c"},  // Shift-JIS trail byte 0x5C
        {"/opt/\x81/korimba", "/opt/\x81"},          // a lead byte never swallows the '/'
    };
    for (const auto& c : cases) {
        // The rows share one EXPECT line, so the trace is what tells which path failed.
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DirectoryOf(c.path), c.directory);
    }
}

TEST(SettingsLocation, ExeDirectoryHoldsTheRunningTestWithoutTrailingSlash) {
    const std::string dir = CRenameSettings::GetExeDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_NE(dir.back(), '/');
    // Replacing the first dir.size() bytes of the executable's path by dir must give the same path
    // back, which holds only if dir is a true prefix of it.
    EXPECT_EQ(dir + platform::ExecutablePath().substr(dir.size()), platform::ExecutablePath());
}

TEST(SettingsLocation, BesideTheExecutableWhereItsFolderIsWritableOrHoldsTheFile) {
    TempDir dir;
    dir.MakeDir("bin");
    const std::string bin = dir / "bin";
    const std::string cfg = dir / "cfg";
    // The new bin folder is writable and cfg does not exist, so the place beside the executable
    // wins. An empty createFolder says that Save has no folder to make first.
    const SettingsLocation writable = LocateSettingsFile(bin, cfg);
    EXPECT_EQ(writable.path, bin + "/korimba.ini");
    EXPECT_EQ(writable.createFolder, "");

    // No executable path known: the config home alone.
    const SettingsLocation unknown = LocateSettingsFile(std::nullopt, cfg + "/");
    // The slash at the end of the config home passed in must not show up twice in the result.
    EXPECT_EQ(unknown.path, cfg + "/korimba/korimba.ini");
    EXPECT_EQ(unknown.createFolder, cfg + "/korimba");
    // With neither an executable folder nor a config home there is no place at all, reported as an
    // empty path.
    EXPECT_EQ(LocateSettingsFile(std::nullopt, "").path, "");
}

TEST(SettingsLocation, ConfigHomeWhereTheExecutablesFolderIsReadOnlyWithoutTheFile) {
    TempDir dir;
    dir.MakeDir("bin");
    dir.MakeDir("shipped");
    dir.MakeFile("shipped/korimba.ini", "DataLength=5\r\n");
    const std::string cfg = dir / "cfg";
    // Mode 0555 takes the write permission from the owner too, so the folders stay read-only for
    // nobody after RunInChild hands the tree over. Root would bypass the mode, hence the child
    // without privileges.
    for (const char* folder : {"bin", "shipped"})
        chmod((dir / folder).c_str(), 0555);

    std::vector<SettingsLocation> found(4);
    // A failed EXPECT inside the child would be recorded in the child's memory and lost with it.
    // The checks therefore gather text, which the parent compares with an empty string.
    const auto failure = RunInChild(
        [&] {
            const SettingsLocation bin = LocateSettingsFile(dir / "bin", cfg);
            const SettingsLocation shipped = LocateSettingsFile(dir / "shipped", cfg);
            // Without a config home the read-only folder is still the answer, since no other
            // candidate is left.
            const SettingsLocation noHome = LocateSettingsFile(dir / "bin", "");
            std::string failures;
            if (bin.path != cfg + "/korimba/korimba.ini" || bin.createFolder != cfg + "/korimba")
                failures += "read-only folder: " + bin.path + "\n";
            if (shipped.path != dir / "shipped/korimba.ini" || !shipped.createFolder.empty())
                failures += "read-only folder with the file: " + shipped.path + "\n";
            if (noHome.path != dir / "bin/korimba.ini")
                failures += "no config home: " + noHome.path + "\n";
            return failures;
        },
        Privileges::DropRoot, dir.path());
    if (!failure)
        GTEST_SKIP() << "cannot run as an unprivileged user here";
    EXPECT_EQ(*failure, "");
    EXPECT_FALSE(dir.Exists("cfg"));  // finding the place creates nothing
}

// The whole road for an installed binary: its folder is not writable, so the
// settings live in the config home, whose folder only Save creates. Run as an
// ordinary user, so that this test can never write beside its own binary.
TEST(SettingsLocation, LoadAndSaveUseTheConfigHomeBesideAReadOnlyExecutable) {
    TempDir dir;
    const std::string cfg = dir / "cfg";
    const std::string ini = cfg + "/korimba/korimba.ini";
    // Set before the fork, so that the child inherits it. The folder it names does not exist yet.
    ScopedEnv xdg("XDG_CONFIG_HOME", cfg.c_str());
    const auto failure = RunInChild(
        [&]() -> std::string {
            // Checked before Load and Save: where the settings resolve to another file, the child
            // leaves without reading or writing it.
            if (CRenameSettings::SettingsFilePath() != ini)
                return "skip";
            CRenameSettings settings;
            settings.Load();
            struct stat st {};
            // A stat that succeeds means the folder exists, and at this point only Load could have
            // made it.
            if (stat(cfg.c_str(), &st) == 0)
                return "Load created the config folder";
            settings.addFileName = "photo";
            settings.dataLength = 7;
            if (!settings.Save())
                return "Save failed";
            // A second object, so that the values compared below come from the file and not from
            // the memory of the one that saved them.
            CRenameSettings loaded;
            loaded.Load();
            if (loaded.addFileName != "photo" || loaded.dataLength != 7) {
                return "the saved values did not come back";
            }
            return "";
        },
        Privileges::DropRoot, dir.path());
    if (!failure || *failure == "skip") {
        GTEST_SKIP() << "the test binary's folder is writable, or holds a korimba.ini";
    }
    EXPECT_EQ(*failure, "");
    EXPECT_TRUE(dir.Exists("cfg/korimba/korimba.ini"));
    struct stat st {};
    ASSERT_EQ(stat((dir / "cfg/korimba").c_str(), &st), 0);
    // The mask drops the file type bits: a directory's st_mode of 040700 becomes 0700, access for
    // the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace korimba::settings
