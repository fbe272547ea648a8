/*
 * Checks FolderSnapshot, which maps the names in a folder to their EntryKind. Snapshots are built
 * by hand or by Take from an open directory, then queried through KindOf, Contains and IsTaken.
 * Set and Rename change them, and the lookups have to follow each change, also when the snapshot
 * ignores case. A fault hook supplies the read error that cuts one snapshot short.
 */
#include "core/folder/folder_snapshot.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <random>
#include <string>

#include "platform/directory.h"
#include "platform/fault_hook.h"
#include "tests/support/scoped_fault_hook.h"
#include "tests/support/temp_dir.h"

namespace korimba {
namespace {

TEST(FolderSnapshotTest, AgreesWithAPlainMapThroughManyChanges) {
    // Enough names to grow the table many times, with removals and renames
    // that leave removed slots behind.
    FolderSnapshot snapshot;
    std::map<std::string, EntryKind> model;
    // The fixed seed gives the same sequence on every run, so a failure can be repeated. With
    // 60000 steps over 5000 names, each name comes up as `a` about 12 times.
    std::mt19937 random(7);
    auto nameOf = [](unsigned i) { return "IMG_" + std::to_string(i) + ".jpg"; };
    for (unsigned step = 0; step < 60000; ++step) {
        const std::string a = nameOf(random() % 5000);
        const std::string b = nameOf(random() % 5000);
        switch (random() % 4) {
            case 0:
                snapshot.Set(a, EntryKind::File);
                model[a] = EntryKind::File;
                break;
            case 1:
                snapshot.Set(a, EntryKind::Directory);
                model[a] = EntryKind::Directory;
                break;
            case 2:
                // Setting Missing removes the name, so the model erases it; for a name not there,
                // both stay as they were.
                snapshot.Set(a, EntryKind::Missing);
                model.erase(a);
                break;
            case 3:
                snapshot.Rename(a, b);
                // Renaming an absent name changes nothing, and `b` keeps its kind if it has one.
                // Otherwise `b` takes over the kind of `a`, replacing its own.
                if (const auto it = model.find(a); it != model.end()) {
                    // The kind is copied before the erase ends the iterator's life. Erasing before
                    // storing also keeps the entry when `a` and `b` are the same name.
                    const EntryKind kind = it->second;
                    model.erase(it);
                    model[b] = kind;
                }
                break;
        }
    }
    // Goes through every possible name, so entries that should be gone are checked as well as
    // those present.
    for (unsigned i = 0; i < 5000; ++i) {
        const auto it = model.find(nameOf(i));
        EXPECT_EQ(snapshot.KindOf(nameOf(i)), it == model.end() ? EntryKind::Missing : it->second)
            << nameOf(i);
    }
}

TEST(FolderSnapshotTest, NamesMatchByteForByte) {
    const FolderSnapshot snapshot{
        {"Photo.JPG", EntryKind::File}, {"\x83\x5C.txt", EntryKind::File}, {"", EntryKind::File}};
    EXPECT_EQ(snapshot.KindOf("Photo.JPG"), EntryKind::File);
    EXPECT_EQ(snapshot.KindOf("photo.jpg"), EntryKind::Missing);
    EXPECT_EQ(snapshot.KindOf("\x83\x5C.txt"), EntryKind::File);
    EXPECT_EQ(snapshot.KindOf("Photo.JPG "), EntryKind::Missing);
    EXPECT_FALSE(FolderSnapshot().Contains("x"));
}

TEST(FolderSnapshotTest, TakesFilesFoldersAndLinksByWhatTheyPointTo) {
    korimba::testing::TempDir tmp;
    tmp.MakeFile("a.jpg");
    tmp.MakeDir("sub");
    // A relative target is resolved from the link's own folder, wherever the temporary folder
    // lies.
    ASSERT_EQ(symlink("sub", (tmp / "link-to-dir").c_str()), 0);
    ASSERT_EQ(symlink("a.jpg", (tmp / "link.jpg").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (tmp / "dangling").c_str()), 0);
    const FolderSnapshot snapshot =
        FolderSnapshot::Take(platform::Directory::Open(tmp.path()).value());
    EXPECT_EQ(snapshot.KindOf("a.jpg"), EntryKind::File);
    EXPECT_EQ(snapshot.KindOf("sub"), EntryKind::Directory);
    EXPECT_EQ(snapshot.KindOf("link-to-dir"), EntryKind::Directory);
    EXPECT_EQ(snapshot.KindOf("link.jpg"), EntryKind::File);
    // A link to nothing still occupies its name, so it counts as a file.
    EXPECT_EQ(snapshot.KindOf("dangling"), EntryKind::File);
    EXPECT_EQ(snapshot.KindOf("."), EntryKind::Missing);
}

TEST(FolderSnapshotTest, AFolderNotReadToItsEndGivesASnapshotThatSaysSo) {
    korimba::testing::TempDir tmp;
    tmp.MakeFile("a.jpg");
    tmp.MakeFile("b.jpg");
    const platform::Directory dir = platform::Directory::Open(tmp.path()).value();
    // Taken before the hook is set, so these reads do not advance the counter; the second Take has
    // to start from the first entry again.
    EXPECT_TRUE(FolderSnapshot::Take(dir).complete());
    int read = 0;
    const korimba::testing::ScopedFaultHook hook([&](platform::FaultPoint point) {
        // The counter moves only at ReadEntry, since && stops at other points: the first read
        // passes, the second fails with EIO. Which file was read first is up to the folder, so
        // only the size is checked below.
        return point == platform::FaultPoint::ReadEntry && ++read == 2 ? EIO : 0;
    });
    const FolderSnapshot cut = FolderSnapshot::Take(dir);
    EXPECT_FALSE(cut.complete());
    EXPECT_EQ(cut.size(), 1u);  // the name read before the error stays
}

TEST(FolderSnapshotTest, InAFolderThatIgnoresCaseANameIsTakenByAnySpellingButItsOwn) {
    FolderSnapshot snapshot{{"IMG_1.JPG", EntryKind::File}, {"Été", EntryKind::Directory}};
    EXPECT_FALSE(snapshot.IsTaken("img_1.jpg", "x"));  // heeds case until told
    // Switched on after the names went in, so it has to cover those already held. "Été" against
    // "éTÉ" needs case folding beyond ASCII.
    snapshot.SetIgnoresCase(true);
    const struct {
        const char* to;
        const char* from;
        bool taken;
    } cases[] = {
        {"img_1.jpg", "x", true},
        {"img_1.jpg", "IMG_1.JPG", false},  // its own file under a new spelling
        {"éTÉ", "x", true},                 // folders take names too
        {"img_2.jpg", "x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(snapshot.IsTaken(c.to, c.from), c.taken) << c.to << " from " << c.from;
    snapshot.Rename("IMG_1.JPG", "img_1.jpg");
    EXPECT_EQ(snapshot.KindOf("img_1.jpg"), EntryKind::File);
    EXPECT_EQ(snapshot.KindOf("IMG_1.JPG"), EntryKind::Missing);  // rows match by bytes
    // Neither the old nor the new spelling, so the lookup that ignores case must have followed the
    // rename; after the removal below it must find nothing.
    EXPECT_TRUE(snapshot.IsTaken("Img_1.jpg", "x"));
    snapshot.Set("img_1.jpg", EntryKind::Missing);
    EXPECT_FALSE(snapshot.IsTaken("Img_1.jpg", "x"));
}

}  // namespace
}  // namespace korimba
