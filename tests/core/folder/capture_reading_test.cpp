#include "core/folder/capture_reading.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "core/folder/exif_blocks.h"
#include "core/folder/extra_orders.h"
#include "core/folder/listing.h"
#include "platform/directory.h"
#include "tests/core/folder/listed_folder.h"
#include "tests/support/sample_media.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace korimba {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using testing::BigEndian;
using testing::Box;
using testing::ExifTiff;
using testing::FullBox;
using testing::Jpeg;
using testing::LittleEndian;
using testing::Movie;
using testing::MovieHeader;
using testing::TempDir;

constexpr const char* kOriginal = "Exif.Photo.DateTimeOriginal";

// The Exif helper, counting what it is handed: the files our own readers
// finish must never reach it.
class CountingHelper final : public ExifDecoder {
  public:
    ExifReading Decode(ExifInput input, std::string_view bytes) override {
        ++requests;
        return helper_.Decode(input, bytes);
    }
    int requests = 0;

  private:
    ExifHelper helper_;
};

CountingHelper& Helper() {
    static CountingHelper helper;
    return helper;
}

std::optional<std::string> TakenOf(const std::string& bytes) {
    FileBytes file = FileBytes::InMemory(bytes);
    const CaptureReading reading = ReadCaptureTime(file, Helper());
    EXPECT_FALSE(reading.couldNotRead);
    if (!reading.time)
        return std::nullopt;
    return IsoText(*reading.time);
}

// A little-endian TIFF whose first IFD holds `texts` (tag, value with its
// NUL): the shape of a CR3's Exif box, whose first IFD is the Exif IFD.
std::string IfdOfTexts(const std::vector<std::pair<std::uint16_t, std::string>>& texts) {
    std::string ifd = LittleEndian(texts.size(), 2);
    std::string values;
    const std::size_t valuesAt = 8 + 2 + 12 * texts.size() + 4;
    for (const auto& [tag, text] : texts) {
        ifd += LittleEndian(tag, 2) + LittleEndian(2, 2) + LittleEndian(text.size(), 4);
        if (text.size() <= 4) {
            ifd += text + std::string(4 - text.size(), '\0');
        } else {
            ifd += LittleEndian(valuesAt + values.size(), 4);
            values += text;
        }
    }
    return "II*\0"s + LittleEndian(8, 4) + ifd + LittleEndian(0, 4) + values;
}

// A CR3: its brand, and in moov Canon's uuid box (with `cmt2` as its Exif
// box where given) beside a movie header created at 01:00 UTC.
std::string Cr3(const std::optional<std::string>& cmt2) {
    const std::string uuid = "\x85\xc0\xb6\x87\x82\x0f\x11\xe0\x81\x11\xf4\xce\x46\x2b\x6a\x48"s;
    std::string canon = uuid + Box("CMT1", IfdOfTexts({}));
    if (cmt2)
        canon += Box("CMT2", *cmt2);
    return Box("ftyp", "crx "s + BigEndian(1, 4) + "crx isom") +
           Box("moov", Box("uuid", canon) + MovieHeader(3'765'747'600)) +
           Box("mdat", std::string(64, '\0'));
}

// A little-endian TIFF whose Exif IFD, holding only DateTimeOriginal, lies
// at `exifAt`, past zeros.
std::string TiffWithExifAt(std::uint32_t exifAt) {
    const auto le = [](std::uint64_t value, int bytes) {
        std::string big = BigEndian(value, bytes);
        return std::string(big.rbegin(), big.rend());
    };
    // IFD0: one entry, the Exif IFD's offset (tag 0x8769, LONG).
    std::string tiff = "II*\0"s + le(8, 4) + le(1, 2) + le(0x8769, 2) + le(4, 2) + le(1, 4) +
                       le(exifAt, 4) + le(0, 4);
    tiff.resize(exifAt, '\0');
    // The Exif IFD: DateTimeOriginal (0x9003, ASCII, 20 bytes) right after it.
    tiff += le(1, 2) + le(0x9003, 2) + le(2, 2) + le(20, 4) + le(exifAt + 18, 4) + le(0, 4);
    tiff += "2023:05:01 10:00:00\0"s;
    return tiff;
}

class CaptureReadingTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(PrepareCaptureTimeReading().ok()); }
};

TEST_F(CaptureReadingTest, EachFormatGivesItsCaptureTime) {
    const std::string exif = ExifTiff({{kOriginal, "2023:05:01 10:00:00"},
                                       {"Exif.Photo.SubSecTimeOriginal", "25"},
                                       {"Exif.Photo.OffsetTimeOriginal", "+09:00"}});
    const std::string jpeg = Jpeg(exif);
    const std::size_t exifEnd = 2 + 4 + 6 + exif.size();  // SOI, marker and length, "Exif\0\0"
    // A HEIF whose Exif item lies past the head: exiv2's own reader, handed
    // the head, cannot reach it; ours reads it.
    const std::string item = BigEndian(0, 4) + exif;
    const std::string hdlr = FullBox("hdlr", 0, BigEndian(0, 4) + "pict" + std::string(13, '\0'));
    const std::string infe = FullBox("infe", 2, BigEndian(1, 2) + BigEndian(0, 2) + "Exif");
    const std::string iinf = FullBox("iinf", 0, BigEndian(1, 2) + infe);
    const auto iloc = [&](std::uint64_t at) {
        return FullBox("iloc", 0,
                       "\x44\x00"s + BigEndian(1, 2) + BigEndian(1, 2) + BigEndian(0, 2) +
                           BigEndian(1, 2) + BigEndian(at, 4) + BigEndian(item.size(), 4));
    };
    const std::string ftyp = Box("ftyp", "heic"s + BigEndian(0, 4) + "mif1heic");
    const std::size_t gap = 100 * 1024;
    const std::size_t itemAt =
        ftyp.size() + FullBox("meta", 0, hdlr + iinf + iloc(0)).size() + 8 + gap;
    const std::string heif = ftyp + FullBox("meta", 0, hdlr + iinf + iloc(itemAt)) +
                             Box("mdat", std::string(gap, '\0') + item);
    // A JPEG whose Exif follows a large APP2 (an ICC profile) past the head.
    const std::string icc = "\xFF\xE2"s + BigEndian(60000, 2) + std::string(59998, 'i');
    const std::string lateExif = jpeg.substr(0, 2) + icc + icc + jpeg.substr(2);

    const struct {
        const char* what;
        std::string bytes;
        std::optional<std::string> taken;
    } cases[] = {
        {"a JPEG", jpeg, "2023-05-01T10:00:00.25+09:00"},
        {"a JPEG whose Exif lies past other segments", lateExif, "2023-05-01T10:00:00.25+09:00"},
        {"DateTimeDigitized where the original is missing",
         Jpeg(ExifTiff({{"Exif.Photo.DateTimeDigitized", "2023:05:01 11:00:00"},
                        {"Exif.Photo.SubSecTimeDigitized", "5"},
                        {"Exif.Photo.SubSecTimeOriginal", "9"}})),
         "2023-05-01T11:00:00.5"},
        {"DateTimeDigitized where the original is blank",
         Jpeg(ExifTiff({{kOriginal, "    :  :     :  :  "},
                        {"Exif.Photo.DateTimeDigitized", "2023:05:01 11:00:00"}})),
         "2023-05-01T11:00:00"},
        {"DateTimeOriginal in IFD0, as some raw files keep it",
         Jpeg(ExifTiff({{"Exif.Image.DateTimeOriginal", "2023:05:01 12:00:00"}})),
         "2023-05-01T12:00:00"},
        {"a big-endian TIFF", ExifTiff({{kOriginal, "2023:05:01 10:00:00"}}, true),
         "2023-05-01T10:00:00"},
        {"a raw file whose Exif lies far in", TiffWithExifAt(5 * 1024 * 1024),
         "2023-05-01T10:00:00"},
        {"a movie", Movie(MovieHeader(3'765'747'600)), "2023-05-01T01:00:00Z"},
        {"a HEIF file", heif, "2023-05-01T10:00:00.25+09:00"},
        {"a CR3, by its Exif and not its movie header",
         Cr3(IfdOfTexts(
             {{0x9003, "2023:05:01 10:00:00\0"s}, {0x9291, "25\0"s}, {0x9011, "+09:00\0"s}})),
         "2023-05-01T10:00:00.25+09:00"},
        {"a CR3 whose Exif holds no time, by its movie header",
         Cr3(IfdOfTexts({{0x9291, "25\0"s}})), "2023-05-01T01:00:00Z"},
        {"a JPEG without Exif", Jpeg(), std::nullopt},
        {"a JPEG cut inside its Exif", jpeg.substr(0, exifEnd - 10), std::nullopt},
        {"a JPEG whose segment lengths lie", "\xFF\xD8\xFF\xE1\x00\x01"s + jpeg.substr(4),
         std::nullopt},
        {"a TIFF whose Exif lies past where anything is read",
         TiffWithExifAt(static_cast<std::uint32_t>(kMaxTiffBytes)), std::nullopt},
        {"Exif that is not TIFF", Jpeg("not a TIFF at all"), std::nullopt},
        {"text", "2023:05:01 10:00:00 is when this was written\n", std::nullopt},
        {"the first bytes of a CRW, and nothing else", "II", std::nullopt},
        {"the first bytes of a WebP, and nothing else", "RIFF\0\0", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int requests = Helper().requests;
        EXPECT_EQ(TakenOf(c.bytes), c.taken);
        // What our own readers finish never reaches the helper: all but
        // Exif whose IFDs are damaged.
        if (c.what != "Exif that is not TIFF"sv &&
            c.what != "a TIFF whose Exif lies past where anything is read"sv) {
            EXPECT_EQ(Helper().requests, requests);
        }
    }
}

TEST_F(CaptureReadingTest, DamagedExifNeverEndsTheReading) {
    // Every cut of a JPEG, and every byte of its Exif flipped, gives a time
    // or none, and nothing else happens.
    const std::string jpeg = Jpeg(ExifTiff({{kOriginal, "2023:05:01 10:00:00"},
                                            {"Exif.Image.Make", "Korimba"},
                                            {"Exif.Photo.SubSecTimeOriginal", "25"}}));
    for (std::size_t cut = 0; cut < jpeg.size(); ++cut)
        (void)TakenOf(jpeg.substr(0, cut));
    for (std::size_t at = 0; at < 200 && at < jpeg.size(); ++at) {
        std::string flipped = jpeg;
        flipped[at] = static_cast<char>(~flipped[at]);
        (void)TakenOf(flipped);
    }
}

TEST_F(CaptureReadingTest, AFolderIsReadOnAnyNumberOfThreadsWithProgressAndStop) {
    TempDir folder;
    const std::string exif = ExifTiff({{kOriginal, "2023:05:01 10:00:00"}});
    for (int i = 0; i < 20; ++i)
        folder.MakeFile("photo" + std::to_string(i) + ".jpg", Jpeg(exif));
    folder.MakeFile("notes.txt", "none");
    folder.MakeFile("cut.jpg", Jpeg(exif).substr(0, 30));
    ASSERT_EQ(symlink("photo1.jpg", (folder / "link.jpg").c_str()), 0);
    ASSERT_EQ(symlink("gone.jpg", (folder / "dangling.jpg").c_str()), 0);
    // A fifo lists as a file; reading it must not wait for a writer.
    ASSERT_EQ(mkfifo((folder / "pipe.jpg").c_str(), 0600), 0);
    folder.MakeDir("sub.jpg");
    testing::ListedFolder listed(folder.path());
    const platform::Directory& dir = listed.dir;
    FileList& list = listed.list;
    ASSERT_EQ(list.Count(), 25u);

    for (const unsigned threads : {1u, 2u, 7u}) {
        SCOPED_TRACE(threads);
        RunControl control;
        const std::optional<CaptureTimes> taken = ReadCaptureTimes(dir, list, &control, threads);
        ASSERT_TRUE(taken.has_value());
        EXPECT_EQ(taken->size(), 21u);  // the photos and the link to one
        for (const char* none : {"notes.txt", "cut.jpg", "dangling.jpg", "pipe.jpg"})
            EXPECT_EQ(taken->Find(none), nullptr) << none;
        ASSERT_NE(taken->Find("link.jpg"), nullptr);
        EXPECT_EQ(IsoText(*taken->Find("link.jpg")), "2023-05-01T10:00:00");
        const RunControl::Progress progress = control.Read();
        EXPECT_EQ(progress.done, list.Count());
        EXPECT_EQ(progress.total, list.Count());
        EXPECT_FALSE(progress.current.empty());
    }

    RunControl stopped;
    stopped.RequestStop();
    EXPECT_EQ(ReadCaptureTimes(dir, list, &stopped, 2), std::nullopt);
    EXPECT_EQ(stopped.Read().done, 0u);
}

// Files of the kinds a card or a download leaves damaged, whose containers
// exiv2's readers of movies and sound would loop on or write past their
// buffers for: they are never handed to it, and stay undated among photos
// that are read as usual.
TEST_F(CaptureReadingTest, DamagedMoviesAndSoundStayUndatedAmongThePhotos) {
    const auto le = LittleEndian;
    const std::string asfGuid = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"s;
    std::string avi = "RIFF"s + le(1'000'000, 4) + "AVI LIST" + le(500, 4) + "hdrl" + "avih" +
                      le(56, 4) + std::string(56, '\0');
    std::string mov = BigEndian(0x8000'0000, 4) + "ftypqt  " + BigEndian(0, 4) + "qt  " +
                      BigEndian(0x7FFF'FFFF, 4) + "moov";
    mov.resize(107, '\xFF');
    std::string wav = "RIFF"s + le(398, 4) + "WAVEfmt " + le(16, 4) + std::string(16, '\1') +
                      "LIST" + le(0x7FFF'FFFF, 4) + "INFOICRD" + le(300, 4) + "2023-05-01";
    wav.resize(406, '\0');
    const struct {
        const char* name;
        std::string bytes;
    } damaged[] = {
        {"cut.avi", avi.substr(0, 80)},
        {"lying.mov", mov},
        {"lying.avi", "RIFF"s + le(0xFFFF'FFF0, 4) + "AVI LIST" + le(0xFFFF'FF00, 4) + "hdrl" +
                          "avih" + le(0xFFFF'FFFF, 4) + std::string(64, '\xAA')},
        {"lying.asf", asfGuid + le(0xFFFF'FFFF'FFFF, 8) + le(1'000'000, 4) + "\x01\x02" + asfGuid +
                          le(0, 8) + std::string(100, '\x55')},
        {"damaged.wav", wav},
    };
    TempDir folder;
    folder.MakeFile("b.jpg", Jpeg(ExifTiff({{kOriginal, "2023:05:01 11:00:00"}})));
    folder.MakeFile("a.jpg", Jpeg(ExifTiff({{kOriginal, "2023:05:01 10:00:00"}})));
    for (const auto& file : damaged) {
        SCOPED_TRACE(file.name);
        folder.MakeFile(file.name, file.bytes);
        const int requests = Helper().requests;
        EXPECT_EQ(TakenOf(file.bytes), std::nullopt);
        EXPECT_EQ(Helper().requests, requests) << "handed to exiv2";
    }
    testing::ListedFolder listed(folder.path());
    const platform::Directory& dir = listed.dir;
    FileList& list = listed.list;
    const std::optional<CaptureTimes> taken = ReadCaptureTimes(dir, list);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->size(), 2u);
    EXPECT_EQ(taken->CouldNotReadCount(), 0u);
    SortListBy(list, SortOrder::Taken, SortDirection::Ascending, &*taken);
    EXPECT_STREQ(list.Name(0).data(), "a.jpg");
    EXPECT_STREQ(list.Name(1).data(), "b.jpg");
}

// Companion files are never dated, whatever they hold: a lone XMP sidecar
// with a date, a camera's thumbnail (a JPEG), a proxy (an MP4).
TEST_F(CaptureReadingTest, CompanionFilesAreNeverDated) {
    const std::string exif = Jpeg(ExifTiff({{kOriginal, "2023:05:01 10:00:00"}}));
    TempDir folder;
    folder.MakeFile("IMG_0001.JPG", exif);
    folder.MakeFile("IMG_0001.xmp",
                    "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                    "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
                    "xmlns:xmp='http://ns.adobe.com/xap/1.0/' "
                    "xmp:CreateDate='2023-05-01T09:00:00'/></rdf:RDF></x:xmpmeta>");
    folder.MakeFile("MVI_0002.THM", exif);
    folder.MakeFile("GL010002.LRV", Movie(MovieHeader(3'765'747'600)));
    testing::ListedFolder listed(folder.path());
    const platform::Directory& dir = listed.dir;
    FileList& list = listed.list;
    const std::optional<CaptureTimes> taken = ReadCaptureTimes(dir, list);
    ASSERT_TRUE(taken.has_value());
    EXPECT_NE(taken->Find("IMG_0001.JPG"), nullptr);
    for (const char* companion : {"IMG_0001.xmp", "MVI_0002.THM", "GL010002.LRV"}) {
        EXPECT_EQ(taken->Find(companion), nullptr) << companion;
        EXPECT_FALSE(taken->CouldNotRead(companion)) << companion;
    }
}

// A Canon CRW records the camera's wall clock as seconds since 1970 on that
// clock: it is read as that wall clock whatever this machine's time zone.
TEST_F(CaptureReadingTest, ACrwIsItsCamerasWallClockInAnyTimeZone) {
    const std::string crw = testing::Crw(1'682'935'200);  // 2023-05-01 10:00:00
    for (const char* zone : {"Asia/Tokyo", "America/New_York", "UTC"}) {
        SCOPED_TRACE(zone);
        const testing::ScopedEnv tz("TZ", zone);
        tzset();
        EXPECT_EQ(TakenOf(crw), "2023-05-01T10:00:00");
    }
    tzset();
}

TEST(FileBytesTest, ReadsTheHeadOnceAndAFewBoundedRangesAfterIt) {
    const std::string bytes(1024 * 1024, 'x');
    std::vector<std::pair<std::uint64_t, std::size_t>> reads;
    FileBytes file(bytes.size(), [&](std::uint64_t offset, char* into, std::size_t length) {
        reads.emplace_back(offset, length);
        return std::optional<std::size_t>(bytes.copy(into, length, offset));
    });
    EXPECT_EQ(file.Bytes(10, 20)->size(), 20u);
    EXPECT_EQ(file.Bytes(FileBytes::kHeadBytes - 4, 4)->size(), 4u);
    EXPECT_EQ(file.Bytes(FileBytes::kHeadBytes - 4, 8)->size(), 8u);  // past the head: a read
    EXPECT_EQ(file.Bytes(FileBytes::kHeadBytes, 100)->size(), 100u);  // within that read
    EXPECT_EQ(file.Bytes(bytes.size() - 1, 2), std::nullopt);         // past the end
    EXPECT_EQ(file.Bytes(0, FileBytes::kMaxRangeBytes + 1), std::nullopt);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0], std::make_pair(std::uint64_t{0}, FileBytes::kHeadBytes));
    EXPECT_EQ(reads[1],
              std::make_pair(std::uint64_t{FileBytes::kHeadBytes - 4}, FileBytes::kMinReadBytes));
    for (int i = 0; i < 2 * FileBytes::kMaxReads; ++i)
        (void)file.Bytes(100'000 + 10'000 * static_cast<std::uint64_t>(i), 10);
    EXPECT_EQ(reads.size(), 1u + FileBytes::kMaxReads);

    // Another file read through the same object: nothing of the first is
    // found in it, and its reads are counted afresh.
    file.Reset(10, [](std::uint64_t, char* into, std::size_t length) {
        std::string(length, 'y').copy(into, length);
        return std::optional<std::size_t>(length);
    });
    EXPECT_EQ(file.Bytes(0, 10), std::string(10, 'y'));
    EXPECT_EQ(file.Bytes(0, 11), std::nullopt);
    EXPECT_EQ(file.reads(), 0);

    // A read that fails, or a file that shrank, gives nothing.
    FileBytes failing(
        100, [](std::uint64_t, char*, std::size_t) { return std::optional<std::size_t>(); });
    EXPECT_EQ(failing.Bytes(0, 1), std::nullopt);
    FileBytes shrunk(100, [](std::uint64_t, char* into, std::size_t) {
        std::string("ab").copy(into, 2);
        return std::optional<std::size_t>(2);
    });
    EXPECT_EQ(shrunk.Bytes(0, 3), std::nullopt);
    EXPECT_EQ(shrunk.Bytes(0, 2), "ab");
}

}  // namespace
}  // namespace korimba
