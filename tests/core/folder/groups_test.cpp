// The groups of a listing: every form of companion file, the pairs of main
// files that group and those that stay apart, litter, and the new names each
// member gets.
#include "core/folder/groups.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/folder/capture_time.h"

namespace korimba {
namespace {

using NewNames = std::map<std::string, std::string>;  // old name -> new ("" for none)

FileList ListOf(const std::vector<std::string>& names) {
    FileList list;
    for (const std::string& name : names)
        list.Append(FileRow{name, 0, 0, 0});
    return list;
}

// The new names of the list's files, numbered from 1 in its order as the
// run numbers them: a group (or a file alone) takes the next number at its
// first main file's place; litter takes none.
NewNames Renamed(const FileList& list, const FileGroups& groups) {
    NewNames names;
    int number = 0;
    for (std::size_t row = 0; row < list.Count(); ++row) {
        const std::string name(list.Name(row));
        switch (groups.Role(row)) {
            case GroupRole::Litter:
                names[name] = "";
                break;
            case GroupRole::Member:
                break;  // named with its group's first main file
            case GroupRole::Alone:
            case GroupRole::Leader: {
                char base[16];
                std::snprintf(base, sizeof base, "photo%04d", ++number);
                for (std::size_t member = row; member != FileGroups::kNone;
                     member = groups.NextMember(member))
                    names[std::string(list.Name(member))] =
                        groups.NewName(member, list.Name(member), base);
                break;
            }
        }
    }
    return names;
}

TEST(GroupsTest, EveryFormOfCompanionKeepsItsPhotosNumber) {
    const std::vector<std::pair<std::string, std::string>> table = {
        // A camera's raw and JPEG, the editors' sidecars, a Mac's twin.
        {"IMG_1234.CR2", "photo0001.CR2"},
        {"IMG_1234.CR2.xmp", "photo0001.CR2.xmp"},  // darktable
        {"IMG_1234.CR2.pp3", "photo0001.CR2.pp3"},  // RawTherapee
        {"IMG_1234.CR2.dop", "photo0001.CR2.dop"},  // DxO
        {"IMG_1234.JPG", "photo0001.JPG"},
        {"IMG_1234.xmp", "photo0001.xmp"},                // Lightroom, Camera Raw
        {"IMG_1234_01.CR2.xmp", "photo0001_01.CR2.xmp"},  // a darktable duplicate
        {"._IMG_1234.JPG", "._photo0001.JPG"},            // AppleDouble
        // A Live Photo.
        {"IMG_4821.HEIC", "photo0002.HEIC"},
        {"IMG_4821.MOV", "photo0002.MOV"},
        {"IMG_4821.AAE", "photo0002.AAE"},
        // GoPro: the movie, its thumbnail, its proxy.
        {"GX014839.MP4", "photo0003.MP4"},
        {"GX014839.THM", "photo0003.THM"},
        {"GL014839.LRV", "photo0003.LRV"},
        // Sony: a clip and its metadata.
        {"C0001.MP4", "photo0004.MP4"},
        {"C0001M01.XML", "photo0004M01.XML"},
        // One stem is not a pair: a camera's JPEG and a phone's HEIC, two
        // documents.
        {"IMG_5000.JPG", "photo0005.JPG"},
        {"IMG_5000.HEIC", "photo0006.HEIC"},
        {"report.pdf", "photo0007.pdf"},
        {"report.docx", "photo0008.docx"},
        // A raw whose JPEG lies further down the list.
        {"DSC_0001.NEF", "photo0009.NEF"},
        {"notes.txt", "photo0010.txt"},
        {"DSC_0001.jpg", "photo0009.jpg"},
        // Litter, and twins of files that are not here or are litter.
        {".DS_Store", ""},
        {"Thumbs.db", ""},
        {"._gone.jpg", ""},
        {"._.DS_Store", ""},
        // Companions without their file, and an empty stem: files on their own.
        {"lonely.xmp", "photo0011.xmp"},
        {".xmp", "photo0012.xmp"},
        {"GL999999.LRV", "photo0013.LRV"},
        // A companion listed before its photo: numbered at the photo's place.
        {"P0001.xmp", "photo0015.xmp"},
        {"a.txt", "photo0014.txt"},
        {"P0001.ORF", "photo0015.ORF"},
    };
    std::vector<std::string> names;
    NewNames expected;
    for (const auto& [name, newName] : table) {
        names.push_back(name);
        expected[name] = newName;
    }
    const FileList list = ListOf(names);
    const FileGroups groups = FileGroups::Find(list);
    EXPECT_EQ(Renamed(list, groups), expected);
    EXPECT_EQ(groups.groups(), 6u);
    EXPECT_EQ(groups.members(), 14u);
    EXPECT_EQ(groups.litter(), 4u);
}

// A folder that ignores case groups names as it compares them; one that
// heeds case keeps names of other case apart.
TEST(GroupsTest, StemsCompareAsTheFolderDoes) {
    const FileList list = ListOf({"IMG_0001.CR2", "img_0001.jpg", "IMG_0001.XMP"});
    const FileGroups heeds = FileGroups::Find(list);
    EXPECT_EQ(Renamed(list, heeds), (NewNames{{"IMG_0001.CR2", "photo0001.CR2"},
                                              {"img_0001.jpg", "photo0002.jpg"},
                                              {"IMG_0001.XMP", "photo0001.XMP"}}));
    const FileGroups ignores = FileGroups::Find(list, {.ignoresCase = true});
    EXPECT_EQ(Renamed(list, ignores), (NewNames{{"IMG_0001.CR2", "photo0001.CR2"},
                                                {"img_0001.jpg", "photo0001.jpg"},
                                                {"IMG_0001.XMP", "photo0001.XMP"}}));
}

// Two cameras whose counters overlap: main files of one stem taken more than
// 30 s apart on the same clock are two photos; a Live Photo's HEIC (a local
// time with its offset) and MOV (a movie header's UTC) never split.
TEST(GroupsTest, MainFilesTakenApartAreTwoPhotos) {
    const auto at = [](std::string_view text) { return *QuickTimeCreationDate(text); };
    CaptureTimes taken;
    taken.Set("IMG_0001.CR2", at("2023-05-01T10:00:00"));
    taken.Set("IMG_0001.JPG", at("2023-05-01T15:00:00"));
    taken.Set("IMG_0002.CR2", at("2023-05-01T10:00:00"));
    taken.Set("IMG_0002.JPG", at("2023-05-01T10:00:20"));
    taken.Set("IMG_0003.HEIC", at("2023-05-01T10:00:00+09:00"));
    taken.Set("IMG_0003.MOV", *MovieHeaderTime(3'765'747'600 + 3600));  // an hour off
    const FileList list =
        ListOf({"IMG_0001.CR2", "IMG_0001.xmp", "IMG_0001.JPG", "IMG_0001.JPG.xmp", "IMG_0002.CR2",
                "IMG_0002.JPG", "IMG_0003.HEIC", "IMG_0003.MOV"});
    const FileGroups groups = FileGroups::Find(list, {.taken = &taken});
    EXPECT_EQ(Renamed(list, groups), (NewNames{
                                         {"IMG_0001.CR2", "photo0001.CR2"},
                                         {"IMG_0001.xmp", "photo0001.xmp"},  // by stem: the first
                                         {"IMG_0001.JPG", "photo0002.JPG"},
                                         {"IMG_0001.JPG.xmp", "photo0002.JPG.xmp"},  // by name
                                         {"IMG_0002.CR2", "photo0003.CR2"},
                                         {"IMG_0002.JPG", "photo0003.JPG"},
                                         {"IMG_0003.HEIC", "photo0004.HEIC"},
                                         {"IMG_0003.MOV", "photo0004.MOV"},
                                     }));
}

// A folder without companions, pairs or litter: every file alone, its new
// name exactly the one it gets without groups.
TEST(GroupsTest, AFolderWithoutGroupsKeepsItsNames) {
    const FileList list = ListOf({"b.jpg", "a.png", "noext", "x.tar.gz", ".hidden", "IMG_1.JPG"});
    const FileGroups groups = FileGroups::Find(list);
    EXPECT_EQ(groups.groups(), 0u);
    EXPECT_EQ(Renamed(list, groups), (NewNames{{"b.jpg", "photo0001.jpg"},
                                               {"a.png", "photo0002.png"},
                                               {"noext", "photo0003"},
                                               {"x.tar.gz", "photo0004.gz"},
                                               {".hidden", "photo0005.hidden"},
                                               {"IMG_1.JPG", "photo0006.JPG"}}));
}

// Whatever comes first in the list, a file far down it still groups, or is
// litter: a raw after many JPEGs pairs with its own, a sidecar or a system
// file at the very end is one.
TEST(GroupsTest, AFileAtTheEndOfALongListStillCounts) {
    std::vector<std::string> names;
    for (int i = 1; i <= 300; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
        names.push_back(name);
    }
    for (const char* last : {"IMG_0002.CR2", "IMG_0003.JPG.xmp", "Thumbs.db", "._IMG_0004.JPG"}) {
        SCOPED_TRACE(last);
        std::vector<std::string> all = names;
        all.push_back(last);
        const FileList list = ListOf(all);
        const FileGroups groups = FileGroups::Find(list);
        const NewNames renamed = Renamed(list, groups);
        EXPECT_EQ(renamed.at("IMG_0300.JPG"), "photo0300.JPG");
        if (std::string_view(last) == "Thumbs.db") {
            EXPECT_EQ(groups.litter(), 1u);
            EXPECT_EQ(renamed.at(last), "");
        } else {
            EXPECT_EQ(groups.groups(), 1u);
            EXPECT_EQ(groups.members(), 1u);
        }
    }
    const FileList pair = ListOf([&] {
        std::vector<std::string> all = names;
        all.push_back("IMG_0002.CR2");
        return all;
    }());
    EXPECT_EQ(Renamed(pair, FileGroups::Find(pair)).at("IMG_0002.CR2"), "photo0002.CR2");
}

// Each name's own extension decides, however much its end looks like the
// names before it: .xJPG is no JPEG, .JPG.JPG is one, a short name is
// looked at as a long one.
TEST(GroupsTest, EachNameIsKnownByItsOwnExtension) {
    const FileList list = ListOf({"DSC01234.JPG", "DSC01234.xJPG", "DSC01234.CR2", "DSC01235.JPG",
                                  "DSC01235.JPG.JPG", "DSC01235.CR2", "a.JPG", "a.CR2", "b.xmp",
                                  "c.JPGxmp", "c.CR2", "DSC01236.verylongext", "DSC01236.CR2"});
    const FileGroups groups = FileGroups::Find(list);
    EXPECT_EQ(Renamed(list, groups), (NewNames{
                                         {"DSC01234.JPG", "photo0001.JPG"},
                                         {"DSC01234.xJPG", "photo0002.xJPG"},
                                         {"DSC01234.CR2", "photo0001.CR2"},
                                         {"DSC01235.JPG", "photo0003.JPG"},
                                         {"DSC01235.JPG.JPG", "photo0004.JPG"},
                                         {"DSC01235.CR2", "photo0003.CR2"},
                                         {"a.JPG", "photo0005.JPG"},
                                         {"a.CR2", "photo0005.CR2"},
                                         {"b.xmp", "photo0006.xmp"},
                                         {"c.JPGxmp", "photo0007.JPGxmp"},
                                         {"c.CR2", "photo0008.CR2"},
                                         {"DSC01236.verylongext", "photo0009.verylongext"},
                                         {"DSC01236.CR2", "photo0010.CR2"},
                                     }));
}

// What a new name keeps of the old one beyond the base: the extension of a
// file alone, whether or not the folder has groups; what follows the
// group's stem, and a twin's prefix, in a group.
TEST(GroupsTest, KeptBytesAreWhatFollowsTheBase) {
    const FileList alone = ListOf({"b.jpg", "noext", "x.tar.gz"});
    const FileGroups none = FileGroups::Find(alone);
    EXPECT_EQ(none.KeptBytes(0, "b.jpg"), 4u);
    EXPECT_EQ(none.KeptBytes(1, "noext"), 0u);
    EXPECT_EQ(none.KeptBytes(2, "x.tar.gz"), 3u);

    const FileList list =
        ListOf({"IMG_1.CR2", "IMG_1.JPG", "IMG_1.CR2.xmp", "._IMG_1.JPG", "y.tar.gz"});
    const FileGroups groups = FileGroups::Find(list);
    ASSERT_EQ(groups.groups(), 1u);
    for (std::size_t row = 0; row < list.Count(); ++row) {
        const std::string_view name = list.Name(row);
        SCOPED_TRACE(name);
        EXPECT_EQ(groups.KeptBytes(row, name), groups.NewName(row, name, "").size());
    }
    EXPECT_EQ(groups.KeptBytes(2, "IMG_1.CR2.xmp"), 8u);  // .CR2.xmp
    EXPECT_EQ(groups.KeptBytes(3, "._IMG_1.JPG"), 6u);    // ._ and .JPG
    EXPECT_EQ(groups.KeptBytes(4, "y.tar.gz"), 3u);
}

}  // namespace
}  // namespace korimba
