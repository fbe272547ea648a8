// Reading and writing korimba.ini.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/current_directory.h"
#include "settings/rename_settings.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace korimba {
namespace {

using namespace std::string_literals;
using testing::Privileges;
using testing::RunInChild;
using testing::TempDir;

// The values a file should load; no folder means the current directory.
struct Expected {
    // Empty is not the same as an empty string: ExpectValues puts the current directory in for the
    // first and would compare the second as it stands.
    std::optional<std::string> folder{};
    std::string addName{};
    // Four digits and ascending order are what Load leaves where no key says otherwise, so a plain
    // {} describes an empty file and a row names only what its content changes.
    int digits = 4;
    int sort = IDC_ASCENDING;
};

// The values to be saved. Digits and sort have no defaults here, so each row states them.
struct Record {
    std::string folder;
    std::string addName{};
    int digits;
    int sort;
};

// Copies the values as given, without a range check, so that a test can hand Save numbers such as
// -3 that Load would never produce.
CRenameSettings Make(const Record& r) {
    CRenameSettings s;
    s.executeFolder = r.folder;
    s.addFileName = r.addName;
    s.dataLength = r.digits;
    s.sort = r.sort;
    return s;
}

// The last line gets its CR LF too, as Save writes it. Content that should end without one is
// spelled out by hand instead.
std::string CrLfLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines)
        out += line + "\r\n";
    return out;
}

// Every test stands in its own temporary folder, which is therefore the
// default folder of the settings.
class SettingsFileTest : public ::testing::Test {
  protected:
    SettingsFileTest() {
        // By now the members exist, so guard_ was made before the directory changes. A failure is
        // added by hand because the ASSERT macros return from the function, which a constructor
        // does not allow.
        if (chdir(dir_.path().c_str()) != 0)
            ADD_FAILURE() << "cannot enter " << dir_.path();
        // Asked of the platform and not copied from dir_, because the system may spell the same
        // folder differently, for example where the temporary path runs through a link.
        cwd_ = platform::CurrentDirectory();
    }

    // Each call writes korimba.ini anew and loads it into fresh settings, so no row sees values
    // left by the row before.
    CRenameSettings LoadContent(const std::string& content) {
        dir_.MakeFile("korimba.ini", content);
        CRenameSettings s;
        s.Load(ini_);
        return s;
    }

    void ExpectValues(const CRenameSettings& s, const Expected& e) {
        // These checks do not stop the test, so one bad row reports all of its wrong fields at
        // once.
        EXPECT_EQ(s.executeFolder, e.folder.value_or(cwd_));
        EXPECT_EQ(s.addFileName, e.addName);
        EXPECT_EQ(s.dataLength, e.digits);
        EXPECT_EQ(s.sort, e.sort);
    }

    // Uses lstat, so a symbolic link is reported as a link and not as its target. If the path is
    // missing, the test is marked failed and the caller gets a zeroed struct.
    struct stat StatOf(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
        return st;
    }

    TempDir dir_;
    platform::CurrentDirectoryGuard guard_;  // declared after dir_: leaves it before removal
    std::string cwd_;
    // Built from dir_, so it has to be declared after it: members are initialised in the order of
    // their declaration.
    std::string ini_ = dir_ / "korimba.ini";
};

// ---------------------------------------------------------------- Load

TEST_F(SettingsFileTest, LoadReadsEachFileAsLineBySubstringTests) {
    // With the slash this is 245 bytes, and the 14 bytes of "ExecuteFolder=" bring the line to
    // 259.
    const std::string folder245 = "/" + std::string(244, 'd');
    const std::string longFolder = "/" + std::string(9999, 'f');
    struct Case {
        const char* what;
        std::string content;
        Expected expected;
    };
    // A key counts wherever it stands in a line, but its value is cut at a fixed offset from the
    // line's start: byte 14 for ExecuteFolder=, 12 for AddFileName=, 11 for DataLength=. So
    // "xxExecuteFolder=/a/b" gives "r=/a/b", and "  DataLength=5" gives "h=5", which reads as 0
    // and is raised to 1. Each line is tested for every key, which is why one line can set two
    // values.
    const Case cases[] = {
        {"empty file", "", {}},
        {"the five lines that Save writes",
         CrLfLines({"[KorimbaINI]", "ExecuteFolder=/home/u/photos", "AddFileName=photo",
                    "DataLength=6", "Sort=LOWER"}),
         {"/home/u/photos", "photo", 6, IDC_DESCENDING}},
        {"line feeds alone",
         "[KorimbaINI]\nExecuteFolder=/p\nAddFileName=n\nDataLength=2\nSort=LOWER\n",
         {"/p", "n", 2, IDC_DESCENDING}},
        {"no header, other lines and empty lines between the keys",
         CrLfLines({"; note", "ExecuteFolder=/p", "", "foo=bar", "AddFileName=x", "[Other]", "",
                    "DataLength=3", "Sort=UPPER"}),
         {"/p", "x", 3, IDC_ASCENDING}},
        {"keys in another order",
         CrLfLines(
             {"Sort=LOWER", "DataLength=2", "AddFileName=n", "ExecuteFolder=/q", "[KorimbaINI]"}),
         {"/q", "n", 2, IDC_DESCENDING}},
        {"a key given twice: the later line wins",
         CrLfLines({"ExecuteFolder=/first", "AddFileName=a", "DataLength=2", "Sort=LOWER",
                    "ExecuteFolder=/second", "AddFileName=b", "DataLength=9", "Sort=UPPER"}),
         {"/second", "b", 9, IDC_ASCENDING}},
        {"an empty folder value gives the current directory, also after a full one",
         CrLfLines({"ExecuteFolder=/first", "ExecuteFolder=", "AddFileName="}),
         {}},
        {"text before a key shifts its value by as many bytes",
         CrLfLines({"xxExecuteFolder=/a/b", "  AddFileName=name", "  DataLength=5"}),
         {"r=/a/b", "e=name", 1}},
        {"blanks around values stay",
         CrLfLines({"ExecuteFolder= /a b ", "AddFileName=  x  "}),
         {" /a b ", "  x  "}},
        {"a CR before CR LF stays in the value",
         "ExecuteFolder=/x\r\r\nAddFileName=ab\r\r\n",
         {"/x\r", "ab\r"}},
        {"a CR inside a value stays", "AddFileName=a\rb\r\n", {{}, "a\rb"}},
        {"a CR as the file's last byte stays", "AddFileName=ab\r", {{}, "ab\r"}},
        {"a last line without a line end counts", "AddFileName=a\r\nDataLength=8", {{}, "a", 8}},
        {"a 0x1A byte ends the file",
         "AddFileName=ab\x1a"
         "cd\r\nDataLength=7\r\n",
         {{}, "ab"}},
        {"a 0x1A byte after a CR",
         "AddFileName=ab\r\x1a"
         "DataLength=7",
         {{}, "ab\r"}},
        {"a NUL byte ends the line for every test",
         "AddFileName=ab\0cd\r\nxx\0DataLength=7\r\nExecuteFolder=\0/x\r\n"s,
         {{}, "ab"}},
        {"a folder value holding another key sets that key from the same line",
         CrLfLines({"ExecuteFolder=/x/Sort=LOWER"}),
         {"/x/Sort=LOWER", "", 4, IDC_DESCENDING}},
        {"an added name holding ExecuteFolder= sets the folder from its third byte on",
         CrLfLines({"ExecuteFolder=/x", "AddFileName=ExecuteFolder=abc"}),
         {"ecuteFolder=abc", "ExecuteFolder=abc"}},
        {"a file written on Windows in Shift-JIS loads its bytes unchanged",
         CrLfLines({"[KorimbaINI]", "ExecuteFolder=C:\\\x95\x5c\\\x83\x74", "AddFileName=\x8e\xca",
                    "DataLength=4", "Sort=UPPER"}),
         {"C:\\\x95\x5c\\\x83\x74", "\x8e\xca"}},
        {"bytes that are not UTF-8 pass through",
         CrLfLines({"AddFileName=\xff\xfe\x80"}),
         {{}, "\xff\xfe\x80"}},
        {"a 259-byte folder line gives a 245-byte folder",
         CrLfLines({"ExecuteFolder=" + folder245}),
         {folder245}},
        {"a 10,000-byte folder line is read whole",
         CrLfLines({"ExecuteFolder=" + longFolder}),
         {longFolder}},
        {"a 10,000-byte junk line is skipped whole",
         CrLfLines({std::string(9990, 'j') + "Sort=LOWER", "AddFileName=after"}),
         {{}, "after", 4, IDC_DESCENDING}},
        {"a key far into a long line still takes its value from byte 11",
         CrLfLines({std::string(300, 'x') + "DataLength=7"}),
         {{}, "", 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectValues(LoadContent(c.content), c.expected);
    }
}

TEST_F(SettingsFileTest, LoadReadsDataLengthLikeAtolClampedToOneToTen) {
    // Leading white space and one sign are accepted, and reading stops at the first byte that is
    // no digit: "3.9" gives 3, "0x5" gives 0. The range is applied afterwards, so no digits at
    // all, zero and negative numbers end at 1, and whatever is above 10 ends at 10.
    const struct {
        const char* value;
        int digits;
    } cases[] = {
        {"5", 5},
        {"1", 1},
        {"10", 10},
        {"0", 1},
        {"-3", 1},
        {"11", 10},
        {"abc", 1},
        {"", 1},
        {" 7x", 7},
        {"\t+8", 8},
        {"\v\f9", 9},
        {"- 5", 1},
        {"007", 7},
        {"3.9", 3},
        {"0x5", 1},
        {"2147483648", 10},
        {"4294967301", 10},                  // 2^32 + 5 must not wrap to 5
        {"99999999999999999999999999", 10},  // beyond long: saturates
        {"-99999999999999999999999999", 1},
        {"-9223372036854775808", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(LoadContent("DataLength="s + c.value + "\r\n").dataLength, c.digits);
    }
}

TEST_F(SettingsFileTest, LoadTakesAscendingOnlyWhereSortEqualsUpperStands) {
    // Two searches decide: "Sort=" makes a line count, and "Sort=UPPER" anywhere in that line
    // means ascending. So "Sort=UPPERCASE" is ascending, "Sort=upper" is descending because case
    // matters, and "Sort = LOWER" holds no "Sort=" and changes nothing. Among several lines that
    // count, the last one decides.
    const struct {
        const char* content;
        int sort;
    } cases[] = {
        {"Sort=UPPER\r\n", IDC_ASCENDING},
        {"Sort=LOWER\r\n", IDC_DESCENDING},
        {"Sort=upper\r\n", IDC_DESCENDING},
        {"Sort=Upper\r\n", IDC_DESCENDING},
        {"Sort=\r\n", IDC_DESCENDING},
        {"Sort=UPPERCASE\r\n", IDC_ASCENDING},
        {"  Sort=UPPER\r\n", IDC_ASCENDING},
        {"Sort=LOWER, not Sort=UPPER\r\n", IDC_ASCENDING},
        {"sort=LOWER\r\n", IDC_ASCENDING},  // no "Sort=": the default stands
        {"Sort = LOWER\r\n", IDC_ASCENDING},
        {"Sort=LOWER\r\nSort=UPPER\r\n", IDC_ASCENDING},
        {"Sort=UPPER\r\nSort=LOWER\r\n", IDC_DESCENDING},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(LoadContent(c.content).sort, c.sort);
    }
}

TEST_F(SettingsFileTest, LoadSetsEveryDefaultAgainWhereThereIsNoFileToRead) {
    dir_.MakeDir("a folder");
    ASSERT_EQ(mkfifo((dir_ / "a fifo").c_str(), 0600), 0);
    // A FIFO must not block the start: it is no settings file.
    for (const std::string name : {"missing.ini", "a folder", "a fifo"}) {
        SCOPED_TRACE(name);
        // Each field starts away from its default, so a Load that returned early without resetting
        // them would be noticed.
        CRenameSettings s = Make({"/old", "old", 9, IDC_DESCENDING});
        s.Load(dir_ / name);
        ExpectValues(s, {});
    }
}

TEST_F(SettingsFileTest, LoadKeepsTheRootFolderAsSlash) {
    // The root is the one folder whose name is a slash alone, so trimming the end would leave
    // nothing. It is tried both ways the default is reached: without a file, and with an empty
    // ExecuteFolder line. guard_ sees to leaving it again.
    ASSERT_EQ(chdir("/"), 0);
    CRenameSettings s;
    s.Load(ini_);
    EXPECT_EQ(s.executeFolder, "/");
    s = LoadContent("ExecuteFolder=\r\n");
    EXPECT_EQ(s.executeFolder, "/");
}

TEST_F(SettingsFileTest, LoadJoinsLineEndsAndValuesSplitAcrossReads) {
    // The file is read in large blocks; a CR LF, or a CR that stays in the
    // value, may fall on either side of a block's end.
    constexpr std::size_t kBlock = 64 * 1024;
    // "AddFileName=" takes 12 bytes, so a name of crAt - 12 bytes puts the CR at offset crAt
    // exactly. At crAt = 65535 the CR is the last byte of the first 64 KiB and its LF the first
    // byte of the next.
    for (std::size_t crAt = kBlock - 3; crAt <= kBlock + 1; ++crAt) {
        SCOPED_TRACE(crAt);
        const std::string name(crAt - 12, 'n');
        EXPECT_EQ(LoadContent("AddFileName=" + name + "\r\nDataLength=7\r\n").addFileName, name);
        // Here the CR at crAt is followed by x and has to stay, while the one two bytes later
        // belongs to the line end and has to go. A reader that drops a CR at a block's end before
        // seeing the next byte would fail.
        const CRenameSettings s = LoadContent("AddFileName=" + name + "\rx\r\nDataLength=7");
        EXPECT_EQ(s.addFileName, name + "\rx");
        EXPECT_EQ(s.dataLength, 7);
    }
}

// ---------------------------------------------------------------- Save

TEST_F(SettingsFileTest, SaveWritesExactlyFiveLinesEachEndingInCrLf) {
    // Save does not correct what it is given: -3 is written as -3, and a sort of 0 as LOWER. A
    // value holding a line feed, 0x1A or NUL would cut the line or the file short when read, so
    // the key is written with nothing after it.
    const struct {
        const char* what;
        Record record;
        std::string content;
    } cases[] = {
        {"ascending",
         {"/home/u/photos", "photo", 6, IDC_ASCENDING},
         CrLfLines({"[KorimbaINI]", "ExecuteFolder=/home/u/photos", "AddFileName=photo",
                    "DataLength=6", "Sort=UPPER"})},
        {"descending, empty name",
         {"/", "", 10, IDC_DESCENDING},
         CrLfLines(
             {"[KorimbaINI]", "ExecuteFolder=/", "AddFileName=", "DataLength=10", "Sort=LOWER"})},
        {"any sort but ascending is written descending; digits as held",
         {"/p", "n", -3, 0},
         CrLfLines(
             {"[KorimbaINI]", "ExecuteFolder=/p", "AddFileName=n", "DataLength=-3", "Sort=LOWER"})},
        {"a value the file cannot carry is written empty",
         {"/a\nb", "x\x1ay", 4, IDC_ASCENDING},
         CrLfLines(
             {"[KorimbaINI]", "ExecuteFolder=", "AddFileName=", "DataLength=4", "Sort=UPPER"})},
        {"a NUL in a value",
         {"/p", "a\0b"s, 4, IDC_ASCENDING},
         CrLfLines(
             {"[KorimbaINI]", "ExecuteFolder=/p", "AddFileName=", "DataLength=4", "Sort=UPPER"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // From the second row on this replaces the file of the row before, so the rows try both
        // making and replacing it.
        EXPECT_TRUE(Make(c.record).Save(ini_));
        EXPECT_EQ(dir_.Read("korimba.ini"), c.content);
        // Also shows that no temporary file is left beside the saved one.
        EXPECT_EQ(dir_.Names(), std::vector<std::string>{"korimba.ini"});
    }
}

TEST_F(SettingsFileTest, SaveThenLoadGivesBackTheValues) {
    // A value ending in CR survives because Load removes only the CR LF that ends the line. In the
    // last row the folder line also sets sort and digits, but their own lines come later in the
    // file and put them right: the end result is 8 and ascending.
    const Record cases[] = {
        {"/home/u/photos", "photo", 4, IDC_ASCENDING},
        {"/", "", 1, IDC_DESCENDING},
        {" /blanks around ", "  two  ", 10, IDC_ASCENDING},
        {"/trailing CR\r", "inner\rCR\r", 7, IDC_DESCENDING},
        {"/\x95\x5c/\x83\x74", "\x8e\xca\x90\x5e", 3, IDC_ASCENDING},  // Shift-JIS bytes
        {"/\xff\xfe not UTF-8", "\xc3(", 5, IDC_DESCENDING},
        {"/" + std::string(9999, 'f'), std::string(5000, 'n'), 2, IDC_ASCENDING},
        {"/x/Sort=LOWER/DataLength=1", "AddFileName=DataLength=9", 8, IDC_ASCENDING},
    };
    for (const Record& r : cases) {
        SCOPED_TRACE(r.folder.substr(0, 40));
        EXPECT_TRUE(Make(r).Save(ini_));
        CRenameSettings loaded;
        loaded.Load(ini_);
        // The folder is passed even where it is "/", so cwd_ plays no part in this comparison.
        ExpectValues(loaded, {r.folder, r.addName, r.digits, r.sort});
    }
}

TEST_F(SettingsFileTest, SaveReplacesTheWholeFileAndKeepsItsMode) {
    // The umask must shape only a new file: 0666 less 022 is 0644. A replaced file keeps the mode
    // it had, even where a new one would have been more open.
    struct {
        const char* what;
        std::optional<mode_t> oldMode;  // none: no file before
        mode_t newMode;
    } const cases[] = {
        {"private file", 0600, 0600},
        {"group-readable file", 0640, 0640},
        {"new file: 0666 less the umask", std::nullopt, 0644},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the file of the row before, so the row without an old mode really starts with
        // none.
        unlink(ini_.c_str());
        if (c.oldMode) {
            // Longer than the new contents, so that a tail left from the old file would show in
            // the comparison below.
            dir_.MakeFile("korimba.ini", std::string(500, 'o') + "\r\nExtra=line\r\n");
            ASSERT_EQ(chmod(ini_.c_str(), *c.oldMode), 0);
        }
        // The umask is process-wide: set it in a child of its own.
        const auto failure = RunInChild(
            [&] {
                umask(022);
                if (!Make({"/p", "n", 4, IDC_ASCENDING}).Save(ini_))
                    return std::string("Save failed");
                return std::string();
            },
            Privileges::Keep);
        // No value means the child gave no report; an empty string means it found nothing wrong.
        // The child describes a failure as text because a check that failed in another process
        // would not be counted here.
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(*failure, "");
        EXPECT_EQ(dir_.Read("korimba.ini"),
                  CrLfLines({"[KorimbaINI]", "ExecuteFolder=/p", "AddFileName=n", "DataLength=4",
                             "Sort=UPPER"}));
        EXPECT_EQ(StatOf(ini_).st_mode & 07777, c.newMode);
        EXPECT_EQ(dir_.Names(), std::vector<std::string>{"korimba.ini"});
    }
}

TEST_F(SettingsFileTest, SaveWritesThroughASymbolicLinkAndCreatesNothingAtADanglingOne) {
    dir_.MakeDir("real");
    dir_.MakeFile("real/settings.ini", "old\r\n");
    ASSERT_EQ(symlink("real/settings.ini", ini_.c_str()), 0);
    EXPECT_TRUE(Make({"/p", "n", 4, IDC_ASCENDING}).Save(ini_));
    // Replacing by the link's own name would have put a regular file here and left the target with
    // its old contents.
    EXPECT_TRUE(S_ISLNK(StatOf(ini_).st_mode));
    // "[KorimbaINI]" and its CR LF are 12 + 2 = 14 bytes.
    EXPECT_EQ(dir_.Read("real/settings.ini").substr(0, 14), "[KorimbaINI]\r\n");
    EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"korimba.ini", "real"}));

    const std::string dangling = dir_ / "dangling.ini";
    ASSERT_EQ(symlink("real/missing.ini", dangling.c_str()), 0);
    // The result is kept because the errno matters too: a link to nothing has to fail with ENOENT,
    // with the link still there and its target not made.
    const platform::Result<void> atDangling = Make({"/p", "n", 4, IDC_ASCENDING}).Save(dangling);
    ASSERT_FALSE(atDangling);
    EXPECT_EQ(atDangling.error().code(), ENOENT);
    EXPECT_TRUE(S_ISLNK(StatOf(dangling).st_mode));
    EXPECT_FALSE(dir_.Exists("real/missing.ini"));
    EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"dangling.ini", "korimba.ini", "real"}));
}

TEST_F(SettingsFileTest, SaveWritesNothingWhereThereIsNoFileToReplace) {
    dir_.MakeDir("a folder");
    ASSERT_EQ(mkfifo((dir_ / "a fifo").c_str(), 0600), 0);
    for (const std::string name : {"a folder", "a fifo"}) {
        SCOPED_TRACE(name);
        // Taken before the save, so a folder or FIFO replaced by a regular file would be noticed.
        const mode_t type = StatOf(dir_ / name).st_mode & S_IFMT;
        EXPECT_TRUE(Make({"/p", "n", 4, IDC_ASCENDING}).Save(dir_ / name));  // left alone
        EXPECT_EQ(StatOf(dir_ / name).st_mode & S_IFMT, type);
    }
    // Unlike the two above, this is a failure: the folder that should hold the file does not
    // exist, and a plain path does not have it made.
    EXPECT_FALSE(Make({"/p", "n", 4, IDC_ASCENDING}).Save(dir_ / "missing/korimba.ini"));
    EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"a fifo", "a folder"}));
}

TEST_F(SettingsFileTest, SaveThatRunsOutOfSpaceLeavesTheOldFileWhole) {
    const std::string old = CrLfLines(
        {"[KorimbaINI]", "ExecuteFolder=/old", "AddFileName=o", "DataLength=3", "Sort=LOWER"});
    dir_.MakeFile("korimba.ini", old);
    const auto failure = RunInChild(
        [&] {
            // Writes past 16 bytes fail as on a full disk.
            signal(SIGXFSZ, SIG_IGN);
            // The header alone takes 14 bytes, so the limit is passed within the second line. With
            // SIGXFSZ ignored the write returns an error instead of killing the child. The limit
            // would hold for the whole process, hence the child.
            const rlimit limit{16, 16};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return std::string("setrlimit failed");
            if (Make({"/a much longer folder than before", "n", 4, IDC_ASCENDING}).Save(ini_))
                return std::string("Save did not fail");
            return std::string();
        },
        Privileges::Keep);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(*failure, "");
    EXPECT_EQ(dir_.Read("korimba.ini"), old);
    // The half-written new file has to be gone as well.
    EXPECT_EQ(dir_.Names(), std::vector<std::string>{"korimba.ini"});
}

// What a user may not write stays exactly as it was, and nothing is written
// beside it. Root may write anything, so these run as an ordinary user.
TEST_F(SettingsFileTest, SaveLeavesAFileTheUserMayNotWriteExactlyAsItWas) {
    const std::string old = CrLfLines(
        {"[KorimbaINI]", "ExecuteFolder=/old", "AddFileName=o", "DataLength=3", "Sort=LOWER"});
    // The first row is the telling one: the folder would allow a replacement by a new file, yet
    // the read-only mode of the old one has to be respected. The value of fileThere is also the
    // expected outcome of Save.
    const struct {
        const char* what;
        bool fileThere;
        mode_t fileMode;
        mode_t folderMode;
    } cases[] = {
        {"read-only file in a writable folder", true, 0444, 0755},
        {"read-only file in a folder without write access", true, 0444, 0555},
        {"no file, folder without write access", false, 0, 0555},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir place;
        const std::string file = place / "korimba.ini";
        if (c.fileThere) {
            place.MakeFile("korimba.ini", old);
            ASSERT_EQ(chmod(file.c_str(), c.fileMode), 0);
        }
        ASSERT_EQ(chmod(place.path().c_str(), c.folderMode), 0);
        // Calls lstat directly because StatOf would fail the test in the row without a file. There
        // the struct stays zeroed and is not used.
        struct stat before {};
        lstat(file.c_str(), &before);

        const auto failure = RunInChild(
            [&] {
                // Left alone on purpose is no failure; no file where none
                // can be made is.
                if (Make({"/new", "new", 9, IDC_ASCENDING}).Save(file).ok() != c.fileThere)
                    return std::string(c.fileThere ? "Save failed" : "Save did not fail");
                return std::string();
            },
            Privileges::DropRoot, place.path());
        if (!failure)
            GTEST_SKIP() << "cannot run as an unprivileged user here";
        EXPECT_EQ(*failure, "");

        if (c.fileThere) {
            const struct stat after = StatOf(file);
            EXPECT_EQ(place.Read("korimba.ini"), old);
            // Equal contents would not be enough: the same inode shows that the file was not
            // replaced, and the same time to the nanosecond that it was not written again.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
            EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
            EXPECT_EQ(place.Names(), std::vector<std::string>{"korimba.ini"});
        } else {
            EXPECT_TRUE(place.Names().empty());
        }
    }
}

// A writable korimba.ini in a folder that takes no new file can only be
// written where it stands; wherever the folder is writable the file is
// replaced by a new one (a new inode), so that a crash never leaves half of
// it. Run as an ordinary user: root may write any folder.
TEST_F(SettingsFileTest, SaveWritesInPlaceOnlyWhereTheFolderTakesNoNewFile) {
    const std::string old =
        CrLfLines({"[KorimbaINI]", "ExecuteFolder=/a folder longer than the new", "AddFileName=o",
                   "DataLength=3", "Sort=LOWER"});
    const std::string saved = CrLfLines(
        {"[KorimbaINI]", "ExecuteFolder=/new", "AddFileName=new", "DataLength=9", "Sort=UPPER"});
    // The longer old file has to be cut after an in-place write, the shorter one has to grow. The
    // same inode means written in place, a different one means replaced.
    const struct {
        const char* what;
        std::string before;
        mode_t folderMode;
        bool sameInode;
    } cases[] = {
        {"folder without write access, longer old file", old, 0555, true},
        {"folder without write access, shorter old file", "x\r\n", 0555, true},
        {"writable folder", old, 0755, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir place;
        const std::string file = place / "korimba.ini";
        place.MakeFile("korimba.ini", c.before);
        // Neither the 0644 of a usual new file nor fully private, so a mode that was not carried
        // over shows in either way of writing.
        ASSERT_EQ(chmod(file.c_str(), 0640), 0);
        ASSERT_EQ(chmod(place.path().c_str(), c.folderMode), 0);
        const struct stat before = StatOf(file);

        const auto failure = RunInChild(
            [&] {
                if (!Make({"/new", "new", 9, IDC_ASCENDING}).Save(file))
                    return std::string("Save failed");
                return std::string();
            },
            Privileges::DropRoot, place.path());
        if (!failure)
            GTEST_SKIP() << "cannot run as an unprivileged user here";
        EXPECT_EQ(*failure, "");
        // Write access is given back before the checks that follow; what matters from here on is
        // only what the save left behind.
        chmod(place.path().c_str(), 0755);

        const struct stat after = StatOf(file);
        EXPECT_EQ(place.Read("korimba.ini"), saved);
        EXPECT_EQ(after.st_ino == before.st_ino, c.sameInode);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(place.Names(), std::vector<std::string>{"korimba.ini"});
    }
}

// Written in place, a file that needs more room than the disk gives keeps
// its old contents whole.
TEST_F(SettingsFileTest, SaveInPlaceThatRunsOutOfSpaceLeavesTheOldFileWhole) {
    // 14 bytes of header and 18 of folder line make 32, which fits below the limit of 40 set in
    // the child.
    const std::string old = CrLfLines({"[KorimbaINI]", "ExecuteFolder=/o"});
    TempDir place;
    const std::string file = place / "korimba.ini";
    place.MakeFile("korimba.ini", old);
    ASSERT_EQ(chmod(place.path().c_str(), 0555), 0);
    const auto failure = RunInChild(
        [&] {
            signal(SIGXFSZ, SIG_IGN);
            // Eight bytes more than the old file has. The new header and folder line alone need 14
            // + 49 = 63, so a save that simply started writing over the old bytes would fail
            // midway with some of them lost. The room has to be found before the first old byte is
            // touched.
            const rlimit limit{40, 40};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return std::string("setrlimit failed");
            if (Make({"/a much longer folder than before", "n", 4, IDC_ASCENDING}).Save(file))
                return std::string("Save did not fail");
            return std::string();
        },
        Privileges::DropRoot, place.path());
    // Done ahead of the skip, so that both ways out leave the folder writable.
    chmod(place.path().c_str(), 0755);
    if (!failure)
        GTEST_SKIP() << "cannot run as an unprivileged user here";
    EXPECT_EQ(*failure, "");
    EXPECT_EQ(place.Read("korimba.ini"), old);
}

// Saving against a location makes its config folder (private) first, and
// its parents; a location without one writes where it points.
TEST_F(SettingsFileTest, SaveToALocationMakesItsConfigFolderFirst) {
    // Neither "fresh" nor "fresh/config" exists yet, so the parents have to be made as well.
    const std::string config = dir_ / "fresh/config/korimba";
    EXPECT_TRUE(Make({"/p", "n", 4, IDC_ASCENDING})
                    .Save(settings::SettingsLocation{config + "/korimba.ini", config}));
    EXPECT_EQ(dir_.Read("fresh/config/korimba/korimba.ini").substr(0, 14), "[KorimbaINI]\r\n");
    EXPECT_EQ(StatOf(config).st_mode & 07777, 0700u);

    // An empty folder in the location means that none has to be made. The 17 bytes read back after
    // the header are "ExecuteFolder=/q" and its CR.
    EXPECT_TRUE(Make({"/q", "n", 4, IDC_ASCENDING}).Save(settings::SettingsLocation{ini_, ""}));
    EXPECT_EQ(dir_.Read("korimba.ini").substr(14, 17), "ExecuteFolder=/q\r");
    // Nowhere to write: nothing is made.
    EXPECT_TRUE(
        Make({"/q", "n", 4, IDC_ASCENDING}).Save(settings::SettingsLocation{"", dir_ / "never"}));
    EXPECT_FALSE(dir_.Exists("never"));
}

// The settings hold the sort as a bare button ID, so any int can turn up. Everything but
// IDC_ASCENDING counts as descending, in line with Save writing LOWER for a sort of 0.
TEST(SortIdTest, OnlyTheAscendingButtonsIdMeansAscending) {
    EXPECT_EQ(SortDirectionOf(IDC_ASCENDING), SortDirection::Ascending);
    for (const int id : {IDC_DESCENDING, 0, 1003, -1004})
        EXPECT_EQ(SortDirectionOf(id), SortDirection::Descending) << id;
}

}  // namespace
}  // namespace korimba
