/*
 * Builds small movie and HEIF files as strings and checks what ReadMediaBoxes, MovieCaptureTime,
 * ExifItemTiff and LooksLikeMediaBoxes make of them. The bytes come from the sample_media helpers,
 * go into an in-memory FileBytes and come back as a MediaBoxes, where an empty optional means that
 * nothing was found and the damaged flag that the walk could not be finished. The later tests give
 * false box sizes and files too long to walk, where a movie header that is present must stay
 * unreported.
 */
#include "core/folder/media_boxes.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/sample_media.h"

namespace korimba {
namespace {

using namespace std::string_literals;
using testing::BigEndian;
using testing::Box;
using testing::CreationDateMeta;
using testing::FullBox;
using testing::Movie;
using testing::MovieHeader;

// 2023-05-01 01:00:00 UTC in a movie header's seconds since 1904.
constexpr std::uint64_t kMay1st0100Utc = 3'765'747'600;

// The FileBytes goes away with the call, and its count of reads with it, so the tests that check
// reads() build their own.
MediaBoxes Read(const std::string& bytes) {
    FileBytes file = FileBytes::InMemory(bytes);
    return ReadMediaBoxes(file);
}

TEST(MediaBoxesTest, TheMovieHeaderWhereverTheMovieBoxLies) {
    const MediaBoxes first = Read(Movie(MovieHeader(kMay1st0100Utc)));
    EXPECT_EQ(first.movieCreated, kMay1st0100Utc);
    EXPECT_FALSE(first.stillImage);
    EXPECT_FALSE(first.damaged);

    // Phones write the movie box after the media: one read past the head.
    const std::string last = Movie(MovieHeader(kMay1st0100Utc), 3 * 1024 * 1024, true);
    FileBytes file = FileBytes::InMemory(last);
    EXPECT_EQ(ReadMediaBoxes(file).movieCreated, kMay1st0100Utc);
    // The sizes of the boxes have to lead straight to the movie box: going through the 3 MiB of
    // media in pieces would raise the count.
    EXPECT_EQ(file.reads(), 1);

    // 64-bit times (version 1), and 64-bit box sizes.
    const std::uint64_t late = 0x1'0000'0001;
    // The value needs 33 bits: cut to 32 it would come back as 1.
    EXPECT_EQ(Read(Movie(MovieHeader(late))).movieCreated, late);
    // A size field of 1 means that the real size follows the type in 8 bytes. That size counts the
    // whole box, so the 16 is the 4 + 4 + 8 bytes that stand before the movie header.
    const std::string wide = Box("ftyp", "qt  "s + BigEndian(0, 4)) + BigEndian(1, 4) + "moov" +
                             BigEndian(16 + MovieHeader(7).size(), 8) + MovieHeader(7);
    EXPECT_EQ(Read(wide).movieCreated, 7u);
}

TEST(MediaBoxesTest, TheCreationDateItemInTheMovieOrInItsUserData) {
    const std::string date = "2023-05-01T10:00:00+0900";
    // The trak between the header and the date has one byte of content, so the date is found only
    // if the walk steps on by the exact size of a box.
    const MediaBoxes inMovie =
        Read(Movie(MovieHeader(kMay1st0100Utc) + Box("trak", "x") + CreationDateMeta(date)));
    EXPECT_EQ(inMovie.creationDate, date);
    EXPECT_EQ(inMovie.movieCreated, kMay1st0100Utc);
    // There is no movie header here: the date must be found without one.
    EXPECT_EQ(Read(Movie(Box("udta", CreationDateMeta(date)))).creationDate, date);
}

TEST(MediaBoxesTest, AMoviesCaptureTime) {
    // One MediaBoxes is altered from step to step, so each expectation rests on the assignments
    // above it. 10:00:05 at +0900 is 01:00:05 UTC, five seconds off the header's 01:00:00, so the
    // text shows which source was taken.
    MediaBoxes boxes;
    EXPECT_EQ(MovieCaptureTime(boxes), std::nullopt);
    boxes.movieCreated = kMay1st0100Utc;
    EXPECT_EQ(IsoText(*MovieCaptureTime(boxes)), "2023-05-01T01:00:00Z");
    // A local time alone loses to the header's UTC time...
    boxes.creationDate = "2023-05-01T10:00:05";
    EXPECT_EQ(IsoText(*MovieCaptureTime(boxes)), "2023-05-01T01:00:00Z");
    // ... but is all there is where the header holds none.
    boxes.movieCreated = 0;
    // A header time of 0 counts as none although the optional is set. The text ends without a Z,
    // as the offset is not known.
    EXPECT_EQ(IsoText(*MovieCaptureTime(boxes)), "2023-05-01T10:00:05");
    // A local time with its offset wins.
    boxes.movieCreated = kMay1st0100Utc;
    boxes.creationDate = "2023-05-01T10:00:05+0900";
    EXPECT_EQ(IsoText(*MovieCaptureTime(boxes)), "2023-05-01T10:00:05+09:00");
}

// A HEIF file: ftyp, a meta box whose iinf names item 1 as Exif and whose
// iloc puts it in the mdat, after `gap` bytes; the Exif item holds `item`.
std::string Heif(const std::string& item, int ilocVersion, int infeVersion, std::size_t gap = 0) {
    const std::string ftyp = Box("ftyp", "heic"s + BigEndian(0, 4) + "mif1heic");
    const std::string hdlr = FullBox("hdlr", 0, BigEndian(0, 4) + "pict" + std::string(13, '\0'));
    // An infe of version 3 has a 4-byte item id, one of version 2 a 2-byte id.
    const std::string id = BigEndian(1, infeVersion == 3 ? 4 : 2);
    const std::string infe = FullBox("infe", infeVersion, id + BigEndian(0, 2) + "Exif");
    const std::string other = FullBox(
        "infe", infeVersion, BigEndian(2, infeVersion == 3 ? 4 : 2) + BigEndian(0, 2) + "hvc1");
    // The hvc1 item comes before the Exif one, so a reader that took the first entry would pick
    // the wrong item.
    const std::string iinf = FullBox("iinf", 0, BigEndian(2, 2) + other + infe);
    // iloc: 4-byte offsets and lengths, no base offset; item 2 first.
    const auto iloc = [&](std::uint64_t offset) {
        // Version 2 widens the item count and the ids to 4 bytes; versions 1 and 2 add a 2-byte
        // construction method after each id. A reader that mixes these up loses its place in the
        // entries that follow.
        const int idBytes = ilocVersion == 2 ? 4 : 2;
        const std::string method = ilocVersion > 0 ? BigEndian(0, 2) : "";
        const auto entry = [&](std::uint64_t itemId, std::uint64_t at, std::uint64_t length) {
            return BigEndian(itemId, idBytes) + method + BigEndian(0, 2) + BigEndian(1, 2) +
                   BigEndian(at, 4) + BigEndian(length, 4);
        };
        return FullBox(
            "iloc", ilocVersion,
            "\x44\x00"s + BigEndian(2, idBytes) + entry(2, 0, 0) + entry(1, offset, item.size()));
    };
    // The iloc must hold the item's place in the file, which depends on the size of the meta box
    // around the iloc. A first build with offset 0 gives that size: an offset takes 4 bytes
    // whatever its value, so the second build is just as long.
    const std::size_t metaSize = Box("meta", BigEndian(0, 4) + hdlr + iinf + iloc(0)).size();
    // The 8 is the mdat's own size and type: with a gap of 100 the item starts 108 bytes after the
    // end of the meta box.
    const std::uint64_t itemAt = ftyp.size() + metaSize + 8 + gap;
    return ftyp + FullBox("meta", 0, hdlr + iinf + iloc(itemAt)) +
           Box("mdat", std::string(gap, '\0') + item);
}

TEST(MediaBoxesTest, WhereAHeifFileKeepsItsExifItem) {
    const std::string item = BigEndian(0, 4) + "II*\0"s + "rest of the TIFF";
    // The two boxes choose their id widths separately, so every pairing is tried: iloc 2 with infe
    // 2 has to match a 4-byte id to a 2-byte one.
    for (const int ilocVersion : {0, 1, 2}) {
        for (const int infeVersion : {2, 3}) {
            SCOPED_TRACE("iloc " + std::to_string(ilocVersion) + ", infe " +
                         std::to_string(infeVersion));
            const std::string heif = Heif(item, ilocVersion, infeVersion, 100);
            const MediaBoxes boxes = Read(heif);
            EXPECT_TRUE(boxes.stillImage);
            EXPECT_FALSE(boxes.damaged);
            // ASSERT rather than EXPECT, as the next line dereferences the optional.
            ASSERT_TRUE(boxes.exifItem.has_value());
            EXPECT_EQ(heif.substr(boxes.exifItem->offset, boxes.exifItem->length), item);
        }
    }
}

TEST(MediaBoxesTest, TheTiffBytesOfAnExifItem) {
    const std::string tiff = "II*\0rest"s;
    // The first four bytes tell how many bytes to skip before the TIFF header: 0 where it follows
    // at once, 6 where "Exif\0\0" comes first.
    EXPECT_EQ(ExifItemTiff(BigEndian(0, 4) + tiff), tiff);
    EXPECT_EQ(ExifItemTiff(BigEndian(6, 4) + "Exif\0\0"s + tiff), tiff);
    EXPECT_EQ(ExifItemTiff(BigEndian(0, 4) + "Exif\0\0"s + tiff), tiff);  // left in
    EXPECT_EQ(ExifItemTiff(BigEndian(0, 4) + "MM\0*"s), "MM\0*"s);
    // 99 points past the 8 bytes that follow.
    EXPECT_EQ(ExifItemTiff(BigEndian(99, 4) + tiff), std::nullopt);
    EXPECT_EQ(ExifItemTiff(BigEndian(0, 4) + "not a TIFF"), std::nullopt);
    EXPECT_EQ(ExifItemTiff("II"), std::nullopt);
}

TEST(MediaBoxesTest, BoxesThatLieAboutTheirSizeEndTheWalkAndNothingPastThemIsBelieved) {
    // Some cases use substr(4) to drop the header's own size field and write a false one before
    // the intact type and content.
    const std::string header = MovieHeader(kMay1st0100Utc);
    const std::string ftyp = Box("ftyp", "isom"s + BigEndian(0, 4));
    // With UINT64_MAX as the size, a bounds check that adds the size to the box's position would
    // wrap round to a small number and take the box for one inside the file.
    const struct {
        const char* what;
        std::string bytes;
        bool damaged;
    } cases[] = {
        {"the movie box reaches past the file", ftyp + BigEndian(1000, 4) + "moov" + header, true},
        {"the movie header's size is zero", ftyp + Box("moov", BigEndian(0, 4) + header.substr(4)),
         true},
        {"a box smaller than its header", ftyp + BigEndian(4, 4) + "free" + Box("moov", header),
         true},
        {"a 64-bit size smaller than its header",
         ftyp + BigEndian(1, 4) + "free" + BigEndian(8, 8) + Box("moov", header), true},
        {"a 64-bit size past the file",
         ftyp + BigEndian(1, 4) + "moov" + BigEndian(UINT64_MAX, 8) + header, true},
        {"a child reaching past its parent",
         ftyp + Box("moov", BigEndian(header.size() + 50, 4) + header.substr(4)), true},
        // Zero at the top means "to the end of the file": the movie box
        // lies inside the file type box then.
        {"the file type box's size is zero", BigEndian(0, 4) + "ftyp" + Box("moov", header), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MediaBoxes boxes = Read(c.bytes);
        EXPECT_EQ(boxes.movieCreated, std::nullopt);
        EXPECT_EQ(boxes.damaged, c.damaged);
    }
}

TEST(MediaBoxesTest, AWalkIsBoundedWhateverTheFileHolds) {
    // A million empty boxes before the movie: the walk gives up long before.
    std::string many = Box("ftyp", "isom"s + BigEndian(0, 4));
    // At 8 bytes each these boxes have correct sizes, so damaged reports the giving up itself.
    for (int i = 0; i < 1'000'000; ++i)
        many += Box("free", "");
    many += Box("moov", MovieHeader(kMay1st0100Utc));
    FileBytes file = FileBytes::InMemory(many);
    const MediaBoxes boxes = ReadMediaBoxes(file);
    EXPECT_EQ(boxes.movieCreated, std::nullopt);
    EXPECT_TRUE(boxes.damaged);
    EXPECT_LE(file.reads(), FileBytes::kMaxReads);

    // Huge boxes each beyond the last read: the reads allowed run out.
    std::string sparse = Box("ftyp", "isom"s + BigEndian(0, 4));
    for (int i = 0; i < 20; ++i)
        sparse += Box("free", std::string(100 * 1024, '\0'));
    sparse += Box("moov", MovieHeader(kMay1st0100Utc));
    FileBytes sparseFile = FileBytes::InMemory(sparse);
    EXPECT_EQ(ReadMediaBoxes(sparseFile).movieCreated, std::nullopt);
    // The 20 boxes of 100 KiB must use up the reads exactly. If kMaxReads grows past what this
    // file needs, the movie is found and the test needs more boxes.
    EXPECT_EQ(sparseFile.reads(), FileBytes::kMaxReads);
}

TEST(MediaBoxesTest, WhatLooksLikeAMediaFile) {
    EXPECT_TRUE(LooksLikeMediaBoxes(Box("ftyp", "isom")));
    EXPECT_TRUE(LooksLikeMediaBoxes(Box("moov", "")));  // an old QuickTime movie
    // The space after \xE1 ends the escape: a letter "a" right behind it would be read as another
    // hex digit.
    EXPECT_FALSE(LooksLikeMediaBoxes("\xFF\xD8\xFF\xE1 a JPEG"));
    // A type with no size before it is not a box.
    EXPECT_FALSE(LooksLikeMediaBoxes("ftyp"));
}

}  // namespace
}  // namespace korimba
