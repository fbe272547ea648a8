#include "core/folder/listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

#include "core/folder/ordering.h"
#include "platform/current_directory.h"
#include "platform/directory.h"
#include "tests/core/folder/list_order.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_fault_hook.h"
#include "tests/support/temp_dir.h"

namespace korimba {
namespace {

using korimba::testing::TempDir;

// Runs a test body with the local time zone set to `tz`.
class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ"))
            saved_ = old, hadOld_ = true;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (hadOld_) {
            setenv("TZ", saved_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

  private:
    std::string saved_;
    bool hadOld_ = false;
};

TEST(DateTextTest, IsFixedSeventeenCharactersOrEmpty) {
    ScopedTimeZone utc("UTC");
    const struct {
        std::int64_t created;
        const char* text;
    } cases[] = {
        {978678189, "01/05/01 07:03:09"},  // 2001-01-05 07:03:09
        {977953200, "12/27/00 21:40:00"},  // 2000-12-27 21:40:00
        {0, "01/01/70 00:00:00"},
        {2208988800, "01/01/40 00:00:00"},  // after January 2038
        {-1, ""},
        {-86400, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateText(c.created), c.text) << c.created;
}

TEST(DateTextTest, ShowsLocalTime) {
    ScopedTimeZone tokyo("JST-9");
    EXPECT_EQ(DateText(0), "01/01/70 09:00:00");
}

TEST(DateTextTest, ManyDatesInARowMatchOneByOneAcrossDaylightSaving) {
    // Quarter-hour-aligned offsets with daylight saving, and an odd one.
    for (const char* tz : {"EST5EDT,M3.2.0,M11.1.0", "<+0545>-5:45", "<LMT>-0:17:30", "UTC"}) {
        ScopedTimeZone zone(tz);
        DateFormatter dates;
        // 2021-03-14 and 2021-11-07 saw the changes in the first zone; walk
        // across both in steps that land inside and across quarter hours.
        for (std::int64_t t = 1615600000; t < 1615800000; t += 337) {
            char out[DateFormatter::kLength + 1];
            const std::size_t n = dates.Format(t, out);
            ASSERT_EQ(std::string(out, n), DateText(t)) << tz << " at " << t;
        }
        for (std::int64_t t = 1636250000; t < 1636350000; t += 61) {
            char out[DateFormatter::kLength + 1];
            const std::size_t n = dates.Format(t, out);
            ASSERT_EQ(std::string(out, n), DateText(t)) << tz << " at " << t;
        }
    }
}

// The Date text straight from localtime_r, for comparison.
std::string ReferenceDateText(std::int64_t t) {
    const std::time_t time = static_cast<std::time_t>(t);
    std::tm local;
    if (localtime_r(&time, &local) == nullptr)
        return "";
    char out[32];
    return std::string(out, std::strftime(out, sizeof out, "%m/%d/%y %H:%M:%S", &local));
}

TEST(DateTextTest, RightInZonesThatChangeOffAQuarterHour) {
    // St. John's, Goose Bay and Moncton changed at 00:01 local time, Casey
    // at odd hours: every second around each change, formatted in a row and
    // one by one, must read as localtime_r reads it.
    {
        ScopedTimeZone zone("America/St_Johns");
        EXPECT_EQ(DateText(1289097187), "11/06/10 23:03:07");
    }
    const struct {
        const char* tz;
        std::int64_t at;  // a change of offset
    } cases[] = {
        {"America/St_Johns", 1289097060},   // 2010-11-07 02:31 UTC
        {"America/St_Johns", 1268537460},   // 2010-03-14 03:31 UTC
        {"America/Goose_Bay", 1289102460},  // 2010-11-07 04:01 UTC
        {"America/Moncton", 1112500860},    // 2005-04-03 04:01 UTC
        {"Antarctica/Casey", 1601740860},   // 2020-10-03 16:01 UTC
        {"Antarctica/Casey", 1267714800},   // 2010-03-04 15:00 UTC
    };
    for (const auto& c : cases) {
        ScopedTimeZone zone(c.tz);
        DateFormatter dates;
        for (std::int64_t t = c.at - 3600; t < c.at + 3600; t += 7) {
            char out[DateFormatter::kLength + 1];
            const std::size_t n = dates.Format(t, out);
            ASSERT_EQ(std::string(out, n), ReferenceDateText(t)) << c.tz << " at " << t;
            ASSERT_EQ(DateText(t), ReferenceDateText(t)) << c.tz << " at " << t;
        }
    }
}

TEST(SizeTextTest, IsDecimalDigitsOfTheWholeSize) {
    EXPECT_EQ(SizeText(0), "0");
    EXPECT_EQ(SizeText(4294967295ULL), "4294967295");
    EXPECT_EQ(SizeText(5000000000ULL), "5000000000");
}

TEST(CreatedTest, BeforeNineteenSeventyIsMinusOne) {
    EXPECT_EQ(CreatedFromBirthTime(-5), -1);
    EXPECT_EQ(CreatedFromBirthTime(0), 0);
    EXPECT_EQ(CreatedFromBirthTime(4102444800), 4102444800);  // 2100
}

TEST(ColumnsTest, FileSizeDate) {
    FileList list;
    InsertListColumns(list);
    ASSERT_EQ(list.Columns().size(), 3u);
    EXPECT_EQ(list.Columns()[0].title, "File");
    EXPECT_EQ(list.Columns()[1].title, "Size");
    EXPECT_EQ(list.Columns()[1].alignment, ColumnAlignment::Right);
    EXPECT_EQ(list.Columns()[2].title, "Date");
}

class FillTest : public ::testing::Test {
  protected:
    std::set<std::string> NamesIn(const FileList& list) {
        std::set<std::string> names;
        for (std::size_t i = 0; i < list.Count(); ++i)
            names.emplace(list.Text(i, 0));
        return names;
    }
    TempDir tmp_;
    FileList list_;
    SortDirection direction_ = SortDirection::Ascending;
};

TEST_F(FillTest, ListsEveryFileButNoFolder) {
    tmp_.MakeFile("a.jpg", "abc");
    tmp_.MakeFile(".hidden");
    tmp_.MakeFile("\x83\x5C\x82\xA0.txt");  // Shift-JIS bytes: not valid UTF-8
    tmp_.MakeFile(std::string(255, 'n'));
    tmp_.MakeDir("sub");
    ASSERT_EQ(symlink("sub", (tmp_ / "link-to-dir").c_str()), 0);
    ASSERT_EQ(symlink("a.jpg", (tmp_ / "link.jpg").c_str()), 0);

    EXPECT_EQ(korimba::testing::ListPath(list_, tmp_.path(), direction_), 0);
    EXPECT_EQ(NamesIn(list_), (std::set<std::string>{"a.jpg", ".hidden", "\x83\x5C\x82\xA0.txt",
                                                     std::string(255, 'n'), "link.jpg"}));
    for (std::size_t i = 0; i < list_.Count(); ++i) {
        EXPECT_EQ(list_.Text(i, 0), list_.Entry(i).name);
        EXPECT_FALSE(list_.IsSelected(i));
        EXPECT_EQ(list_.Text(i, 2).size(), 17u);
        if (list_.Entry(i).name == "a.jpg") {
            EXPECT_EQ(list_.Text(i, 1), "3");
        }
    }
}

TEST_F(FillTest, TheSamePassGivesTheSnapshotOfEveryName) {
    tmp_.MakeFile("a.jpg");
    tmp_.MakeDir("sub");
    ASSERT_EQ(symlink("sub", (tmp_ / "link-to-dir").c_str()), 0);
    const platform::Directory dir = platform::Directory::Open(tmp_.path()).value();
    FileList list;
    FolderSnapshot snapshot;
    ASSERT_TRUE(ListFolder(list, dir, {direction_, &snapshot}));
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_EQ(snapshot.KindOf("a.jpg"), EntryKind::File);
    EXPECT_EQ(snapshot.KindOf("sub"), EntryKind::Directory);
    EXPECT_EQ(snapshot.KindOf("link-to-dir"), EntryKind::Directory);
}

TEST_F(FillTest, EmptyFolderOrOnlyFoldersGiveNoRows) {
    EXPECT_EQ(korimba::testing::ListPath(list_, tmp_.path(), direction_), 0);
    EXPECT_EQ(list_.Count(), 0u);
    tmp_.MakeDir("one");
    tmp_.MakeDir("two");
    EXPECT_EQ(korimba::testing::ListPath(list_, tmp_.path(), direction_), 0);
    EXPECT_EQ(list_.Count(), 0u);
}

TEST_F(FillTest, AFolderThatCannotBeEnteredEmptiesTheListAndKeepsTheCurrentDirectory) {
    tmp_.MakeFile("a.jpg");
    tmp_.MakeFile("not-a-folder");
    ASSERT_EQ(korimba::testing::ListPath(list_, tmp_.path(), direction_), 0);
    ASSERT_EQ(list_.Count(), 2u);
    const std::string cwd = platform::CurrentDirectory();

    EXPECT_EQ(korimba::testing::ListPath(list_, tmp_ / "vanished", direction_), ENOENT);
    EXPECT_EQ(list_.Count(), 0u);
    EXPECT_EQ(korimba::testing::ListPath(list_, tmp_ / "not-a-folder", direction_), ENOTDIR);
    EXPECT_EQ(platform::CurrentDirectory(), cwd);
}

TEST_F(FillTest, AFolderThatCannotBeReadGivesNoRowsAndSaysWhy) {
    tmp_.MakeDir("locked");
    tmp_.MakeFile("locked/a.jpg");
    const std::string locked = tmp_ / "locked";
    // Root reads every folder: the listing goes to a child that is not root.
    const auto failure = korimba::testing::RunInChild(
        [&]() -> std::string {
            if (chmod(locked.c_str(), 0) != 0)
                return "chmod failed";
            FileList list;
            const int error = korimba::testing::ListPath(list, locked, direction_);
            chmod(locked.c_str(), 0755);
            if (error != EACCES)
                return "expected EACCES, got " + std::to_string(error);
            return list.Count() == 0 ? "" : "rows from an unreadable folder";
        },
        korimba::testing::Privileges::DropRoot, tmp_.path());
    if (!failure)
        GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_EQ(*failure, "");
}

TEST_F(FillTest, FilesCopiedInOneSecondListByNameEveryTime) {
    // Files made together share their creation second; the folder hands them
    // out in its own (hash) order. The list must order them by name, the
    // same way on every listing. They are made in a shuffled order; where a
    // second boundary fell between them, a fresh folder is tried.
    std::vector<std::string> names;
    for (int i = 1; i <= 25; ++i)
        names.push_back("IMG_" + std::string(i < 10 ? "000" : "00") + std::to_string(i) + ".jpg");
    std::vector<std::string> shuffled = names;
    std::mt19937 random(11);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    for (int attempt = 0; attempt < 5; ++attempt) {
        TempDir folder;
        for (const std::string& name : shuffled)
            folder.MakeFile(name);
        FileList list;
        ASSERT_EQ(korimba::testing::ListPath(list, folder.path(), direction_), 0);
        ASSERT_EQ(list.Count(), names.size());
        std::set<std::int64_t> seconds;
        for (std::size_t i = 0; i < list.Count(); ++i)
            seconds.insert(list.Entry(i).created);
        if (seconds.size() != 1)
            continue;  // made across a second boundary
        for (const SortDirection direction :
             {SortDirection::Ascending, SortDirection::Descending}) {
            ASSERT_EQ(korimba::testing::ListPath(list, folder.path(), direction), 0);
            std::vector<std::string> expected = names;
            if (direction == SortDirection::Descending)
                std::reverse(expected.begin(), expected.end());
            std::vector<std::string> shown;
            for (std::size_t i = 0; i < list.Count(); ++i)
                shown.emplace_back(list.Text(i, 0));
            EXPECT_EQ(shown, expected);
        }
        return;
    }
    GTEST_SKIP() << "could not make the files within one second";
}

TEST_F(FillTest, RootFolderLists) {
    EXPECT_EQ(korimba::testing::ListPath(list_, "/", direction_), 0);
    for (std::size_t i = 0; i < list_.Count(); ++i) {
        EXPECT_EQ(list_.Text(i, 0).find('/'), std::string_view::npos);
    }
}

TEST_F(FillTest, RefreshRebuildsWithTheFolderAsItIsNow) {
    tmp_.MakeFile("a.jpg");
    ASSERT_EQ(korimba::testing::ListPath(list_, tmp_.path(), direction_), 0);
    list_.SetAllSelected(true);
    tmp_.MakeFile("b.jpg");
    ASSERT_EQ(korimba::testing::ListPath(list_, tmp_.path(), direction_), 0);
    EXPECT_EQ(NamesIn(list_), (std::set<std::string>{"a.jpg", "b.jpg"}));
    EXPECT_FALSE(list_.IsSelected(0));
    EXPECT_FALSE(list_.IsSelected(1));
}

TEST_F(FillTest, AStoppedListingLeavesNoRowsAtAll) {
    // Stopped before it begins, or at the third name read: half a folder
    // would look like the whole of it.
    for (const int stopAt : {0, 3}) {
        SCOPED_TRACE("stop at name " + std::to_string(stopAt));
        for (const char* name : {"a", "b", "c", "d", "e"})
            tmp_.MakeFile(name);
        ASSERT_EQ(korimba::testing::ListPath(list_, tmp_.path(), direction_), 0);
        ASSERT_EQ(list_.Count(), 5u);

        RunControl control;
        if (stopAt == 0)
            control.RequestStop();
        int read = 0;
        testing::ScopedFaultHook hook([&](platform::FaultPoint point) {
            if (point == platform::FaultPoint::ReadEntry && ++read == stopAt)
                control.RequestStop();
            return 0;
        });
        EXPECT_EQ(korimba::testing::ListPath(list_, tmp_.path(), direction_, &control), ECANCELED);
        EXPECT_EQ(list_.Count(), 0u);
    }
}

TEST_F(FillTest, ProgressCountsTheFilesListedSoFar) {
    tmp_.MakeDir("sub");
    for (const char* name : {"a", "b", "c"})
        tmp_.MakeFile(name);
    RunControl control;
    std::vector<std::size_t> counts;
    testing::ScopedFaultHook hook([&](platform::FaultPoint point) {
        if (point == platform::FaultPoint::ReadEntry)
            counts.push_back(control.Read().done);
        return 0;
    });
    ASSERT_EQ(korimba::testing::ListPath(list_, tmp_.path(), direction_, &control), 0);
    // Never more than the files listed, never backwards, all at the end.
    for (std::size_t i = 1; i < counts.size(); ++i)
        EXPECT_LE(counts[i - 1], counts[i]);
    EXPECT_LE(counts.back(), 3u);
    EXPECT_EQ(control.Read().done, 3u);
    EXPECT_EQ(control.Read().total, 0u);  // a listing does not know how many
}

// The error is returned too: the command line must not pass a half-read
// folder for a whole one.
TEST_F(FillTest, AReadErrorPartWayKeepsTheRowsFoundSoFar) {
    for (const char* name : {"a", "b", "c", "d"})
        tmp_.MakeFile(name);
    int read = 0;
    testing::ScopedFaultHook hook([&](platform::FaultPoint point) {
        return point == platform::FaultPoint::ReadEntry && ++read == 3 ? EIO : 0;
    });
    EXPECT_EQ(korimba::testing::ListPath(list_, tmp_.path(), direction_), EIO);
    EXPECT_EQ(list_.Count(), 2u);
}

// A file a renumbering parked under Korimba's own temporary name is no
// row, yet its name is in the snapshot, so that no run takes it; a name
// that only looks like one is a file like any other.
TEST_F(FillTest, AParkedFileIsNoRowButItsNameIsTaken) {
    const std::string parked = ".korimba-0123456789abcdef.tmp";
    const std::vector<std::string> lookAlikes = {
        ".korimba-0123456789ABCDEF.tmp",  // capitals
        ".korimba-0123456789abcde.tmp",   // 15 digits
        ".korimba-0123456789abcdeg.tmp",  // not a digit
        "korimba-0123456789abcdef.tmp",   // not hidden
    };
    tmp_.MakeFile(parked, "the photo");
    for (const std::string& name : lookAlikes)
        tmp_.MakeFile(name);
    const platform::Directory dir = platform::Directory::Open(tmp_.path()).value();
    FolderSnapshot snapshot;
    ASSERT_EQ(platform::ErrnoOf(ListFolder(list_, dir, {std::nullopt, &snapshot})), 0);
    EXPECT_EQ(NamesIn(list_), std::set<std::string>(lookAlikes.begin(), lookAlikes.end()));
    EXPECT_EQ(snapshot.KindOf(parked), EntryKind::File);
}

// A link that cannot be followed (in a loop, through a file, into a folder
// that cannot be entered) is listed as the link itself, as a dangling link
// is, one look at a time and several in flight: it never refuses the folder.
TEST_F(FillTest, ALinkThatCannotBeFollowedIsListedAsItself) {
    tmp_.MakeFile("a.jpg", "abc");
    tmp_.MakeDir("closed");
    tmp_.MakeFile("closed/inside.jpg", "x");
    ASSERT_EQ(symlink("loop", (tmp_ / "loop").c_str()), 0);
    ASSERT_EQ(symlink("a.jpg/x", (tmp_ / "through-a-file").c_str()), 0);
    ASSERT_EQ(symlink("closed/inside.jpg", (tmp_ / "into-closed").c_str()), 0);
    ASSERT_EQ(chmod(tmp_.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod((tmp_ / "closed").c_str(), 0), 0);
    const std::set<std::string> expected = {"a.jpg", "loop", "through-a-file", "into-closed"};
    for (const std::size_t lookups : {std::size_t{1}, std::size_t{8}}) {
        SCOPED_TRACE(lookups);
        FileList rows;
        FolderSnapshot snapshot;
        int listed = 0;
        {
            // Root enters any folder: the listing acts as the user nobody.
            const testing::ActingUnprivileged nobody;
            ASSERT_TRUE(nobody.ok());
            const platform::Directory dir = platform::Directory::Open(tmp_.path()).value();
            listed = platform::ErrnoOf(
                ListFolder(rows, dir, {std::nullopt, &snapshot, nullptr, lookups}));
        }
        EXPECT_EQ(listed, 0);
        EXPECT_EQ(NamesIn(rows), expected);
        for (const char* link : {"loop", "through-a-file", "into-closed"})
            EXPECT_EQ(snapshot.KindOf(link), EntryKind::File) << link;
    }
    ASSERT_EQ(chmod((tmp_ / "closed").c_str(), 0700), 0);
}

// Several looks in flight (as on sshfs) read every name first and look at
// the files side by side: the rows, their order and the snapshot are those
// of one look at a time, a stop leaves no rows, a read error the rows read.
TEST_F(FillTest, LooksInFlightListAsOneAtATime) {
    for (int i = 0; i < 40; ++i)
        tmp_.MakeFile("f" + std::to_string(i) + ".jpg",
                      std::string(static_cast<std::size_t>(i), 'x'), 1000000 + i * 7);
    tmp_.MakeFile(".hidden");
    tmp_.MakeDir("sub");
    ASSERT_EQ(symlink("sub", (tmp_ / "link-to-dir").c_str()), 0);
    ASSERT_EQ(symlink("f3.jpg", (tmp_ / "link.jpg").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (tmp_ / "dangling").c_str()), 0);
    const platform::Directory dir = platform::Directory::Open(tmp_.path()).value();

    auto list = [&](std::size_t lookups, FileList& rows, FolderSnapshot& snapshot) {
        return platform::ErrnoOf(
            ListFolder(rows, dir, {std::nullopt, &snapshot, nullptr, lookups}));
    };
    FileList one, several;
    FolderSnapshot oneView, severalView;
    ASSERT_EQ(list(1, one, oneView), 0);
    ASSERT_EQ(list(8, several, severalView), 0);
    ASSERT_EQ(one.Count(), 43u);  // 40 files, .hidden, link.jpg, dangling
    ASSERT_EQ(several.Count(), one.Count());
    for (std::size_t i = 0; i < one.Count(); ++i) {
        const FileRow a = one.Entry(i);
        const FileRow b = several.Entry(i);
        ASSERT_EQ(a.name, b.name);
        EXPECT_EQ(a.size, b.size) << a.name;
        EXPECT_EQ(a.created, b.created) << a.name;
        EXPECT_EQ(a.birthNanoseconds, b.birthNanoseconds) << a.name;
        EXPECT_EQ(a.modified, b.modified) << a.name;
        EXPECT_EQ(a.inode, b.inode) << a.name;
    }
    EXPECT_EQ(severalView.size(), oneView.size());
    for (const char* name : {"sub", "link-to-dir", "link.jpg", "dangling", "f0.jpg", "f5.jpg"})
        EXPECT_EQ(severalView.KindOf(name), oneView.KindOf(name)) << name;

    RunControl stopped;
    stopped.RequestStop();
    FileList rows;
    EXPECT_EQ(platform::ErrnoOf(ListFolder(rows, dir, {std::nullopt, nullptr, &stopped, 8})),
              ECANCELED);
    EXPECT_EQ(rows.Count(), 0u);
    int read = 0;
    testing::ScopedFaultHook hook([&](platform::FaultPoint point) {
        return point == platform::FaultPoint::ReadEntry && ++read == 3 ? EIO : 0;
    });
    EXPECT_EQ(platform::ErrnoOf(ListFolder(rows, dir, {std::nullopt, nullptr, nullptr, 8})), EIO);
    EXPECT_LE(rows.Count(), 2u);  // of the two names read, a folder lists no row
}

TEST(FileListMemory, RowCostStaysSmall) {
    // A row costs its name plus a fixed part; keep that part small.
    EXPECT_LE(FileList::kRowBytes, 160u);
}

TEST(FileListNames, ManyNamesLongAndShortReadBackInACopyAndAfterASort) {
    // Enough names to fill many blocks, some of 255 bytes; the list is
    // copied and the original dropped; the copy is sorted and keeps every
    // row whole, its selection with it.
    auto nameOf = [](int i) {
        return (i % 97 == 0 ? std::string(255 - 6, 'n') : "IMG_") + std::to_string(100000 + i);
    };
    auto original = std::make_unique<FileList>();
    const int count = 40000;
    for (int i = 0; i < count; ++i) {
        original->Append(FileEntry{nameOf(i), i % 7, static_cast<std::uint64_t>(i), i * 10,
                                   static_cast<std::uint64_t>(i + 1)});
        original->SetSelected(static_cast<std::size_t>(i), i % 5 == 0);
    }
    FileList copy = *original;
    original.reset();
    SortByColumn(copy, kColumnDate, SortDirection::Descending);
    ASSERT_EQ(copy.Count(), static_cast<std::size_t>(count));
    for (std::size_t row = 0; row < copy.Count(); ++row) {
        const FileRow file = copy.Entry(row);
        const int i = static_cast<int>(file.size);
        ASSERT_EQ(file.name, nameOf(i));
        ASSERT_EQ(copy.Name(row), file.name);
        ASSERT_EQ(file.created, i % 7);
        ASSERT_EQ(file.modified, i * 10);
        ASSERT_EQ(file.inode, static_cast<std::uint64_t>(i + 1));
        ASSERT_EQ(copy.IsSelected(row), i % 5 == 0);
        if (row > 0) {
            ASSERT_GE(copy.Entry(row - 1).created, file.created);
        }
    }
    EXPECT_THROW(copy.Append(FileEntry{std::string(70000, 'x'), 0, 0}), std::length_error);
}

TEST(FileListText, IsMadeFromTheRowWhenAsked) {
    ScopedTimeZone zone("UTC");
    FileList list;
    list.Append(FileEntry{"a.jpg", 86400, 5000000000ULL});
    list.Append(FileEntry{"old.txt", -1, 0});
    EXPECT_EQ(list.Text(0, kColumnFile), "a.jpg");
    EXPECT_EQ(list.Text(0, kColumnSize), "5000000000");
    EXPECT_EQ(list.Text(0, kColumnDate), "01/02/70 00:00:00");
    EXPECT_EQ(list.Text(1, kColumnDate), "");  // before 1970: no date
    EXPECT_EQ(list.Text(1, 3), "");
}

}  // namespace
}  // namespace korimba
