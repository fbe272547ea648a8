/*
 * Checks how a capture time is read, compared and sorted, from raw text or number to the order of
 * a file list. Exif texts, movie header seconds and QuickTime dates each become a CaptureTime or
 * nothing, and are checked as ISO text. PointOf makes a time comparable as an instant or as a wall
 * clock, and CaptureTimes picks one of the two for a whole listing. The last test runs the chain
 * through SortListBy. A UTC time's wall clock depends on TZ, so tests that compare one set the
 * zone first.
 */
#include "core/folder/capture_time.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/folder/extra_orders.h"
#include "core/folder/listing.h"
#include "tests/support/scoped_env.h"

namespace korimba {
namespace {

using korimba::testing::ScopedEnv;
using Names = std::vector<std::string>;

// 2023-05-01 01:00:00 UTC in a movie header's seconds since 1904.
constexpr std::uint64_t kMay1st0100Utc = 3'765'747'600;

std::optional<std::string> Iso(const std::optional<CaptureTime>& time) {
    if (!time)
        return std::nullopt;
    return IsoText(*time);
}

// The machine's time zone for the length of a scope, as a POSIX rule (no
// zone files needed).
class ScopedZone {
  public:
    // env_ is set before this body runs, so tzset() already sees the new TZ; without the call the
    // C library could go on using the zone it read earlier.
    explicit ScopedZone(const char* zone) : env_("TZ", zone) { tzset(); }

  private:
    // Declared before env_ because members are destroyed in reverse order: env_ restores TZ first,
    // then this destructor reads it again. Swapped, later code could stay in this scope's zone.
    struct Reread {
        ~Reread() { tzset(); }  // once env_ has put TZ back
    } reread_;
    ScopedEnv env_;
};

TEST(CaptureTimeTest, ExifTextsBecomeTimesWithTheirFractionAndOffset) {
    using namespace std::string_literals;
    const struct {
        std::string date, subSeconds, offset;
        std::optional<std::string> iso;  // nothing: no capture time
    } cases[] = {
        {"2023:05:01 10:00:00", "", "", "2023-05-01T10:00:00"},
        {"2023:05:01 10:00:00", "7", "", "2023-05-01T10:00:00.7"},
        {"2023:05:01 10:00:00", "050", "+09:00", "2023-05-01T10:00:00.050+09:00"},
        // Exif pads its texts with blanks and NUL bytes.
        {"2023:05:01 10:00:00\0"s, " 7 \0"s, "-05:30\0"s, "2023-05-01T10:00:00.7-05:30"},
        {"2023:05:01 10:00:00", "", "+0900", "2023-05-01T10:00:00+09:00"},
        {"2023:05:01 10:00:00", "", "Z", "2023-05-01T10:00:00+00:00"},
        {"2023:05:01 10:00:00", "123456789012", "", "2023-05-01T10:00:00.123456789"},
        {"2024:02:29 23:59:59", "", "", "2024-02-29T23:59:59"},
        {"1965:03:04 05:06:07", "", "", "1965-03-04T05:06:07"},
        {"2023-05-01 10:00:00", "", "", "2023-05-01T10:00:00"},  // written with dashes
        // A fraction or an offset that cannot be read is left out.
        {"2023:05:01 10:00:00", "7a", "+25:00", "2023-05-01T10:00:00"},
        {"2023:05:01 10:00:00", "", "   :  ", "2023-05-01T10:00:00"},
        // No date: none.
        {"", "7", "+09:00", std::nullopt},
        {"    :  :     :  :  ", "", "", std::nullopt},
        {"0000:00:00 00:00:00", "", "", std::nullopt},
        {"2023:02:29 10:00:00", "", "", std::nullopt},
        {"2023:13:01 10:00:00", "", "", std::nullopt},
        {"2023:05:01 24:00:00", "", "", std::nullopt},
        {"2023:05-01 10:00:00", "", "", std::nullopt},
        {"2023:05:01 10:00", "", "", std::nullopt},
        {"2023:05:01 1O:00:00", "", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date + " | " + c.subSeconds + " | " + c.offset);
        EXPECT_EQ(Iso(ExifCaptureTime(c.date, c.subSeconds, c.offset)), c.iso);
    }
}

TEST(CaptureTimeTest, SubSecondsAreADecimalFraction) {
    const auto at = [](const char* subSeconds) {
        return PointOf(*ExifCaptureTime("2023:05:01 10:00:00", subSeconds, ""),
                       TakenComparison::WallClock);
    };
    // No fraction counts as .0, so it comes before .05.
    EXPECT_LT(at(""), at("05"));
    EXPECT_LT(at("05"), at("1"));
    EXPECT_LT(at("50"), at("7"));  // .5 before .7, whatever the digits' count
    EXPECT_EQ(at("7"), at("700"));
    EXPECT_LT(at("999"),
              PointOf(*ExifCaptureTime("2023:05:01 10:00:01", "", ""), TakenComparison::WallClock));
}

TEST(CaptureTimeTest, MovieTimes) {
    // 3'765'747'600 less the 2'082'844'800 seconds from 1904 to 1970 is 1'682'902'800 in Unix
    // time, which is 01:00 UTC on 1 May 2023.
    EXPECT_EQ(Iso(MovieHeaderTime(kMay1st0100Utc)), "2023-05-01T01:00:00Z");
    EXPECT_EQ(Iso(MovieHeaderTime(0)), std::nullopt);
    // One second short of 1970 gives no time; the next value is the first accepted. The largest
    // 64-bit value must give none either, not wrap round into a date.
    EXPECT_EQ(Iso(MovieHeaderTime(2'082'844'799)), std::nullopt);  // 1969
    EXPECT_EQ(Iso(MovieHeaderTime(2'082'844'800)), "1970-01-01T00:00:00Z");
    EXPECT_EQ(Iso(MovieHeaderTime(UINT64_MAX)), std::nullopt);

    // A Z in these texts comes back as +00:00, while a movie header's time ends in Z. Text after
    // the seconds that is no offset is ignored, but a date without a time of day gives nothing.
    const struct {
        const char* text;
        std::optional<std::string> iso;
    } items[] = {
        {"2023-05-01T10:00:00+0900", "2023-05-01T10:00:00+09:00"},
        {"2023-05-01T10:00:00+09:00", "2023-05-01T10:00:00+09:00"},
        {"2023-05-01T10:00:00.25Z", "2023-05-01T10:00:00.25+00:00"},
        {"2023-05-01T10:00:00-0330", "2023-05-01T10:00:00-03:30"},
        {"2023-05-01T10:00:00", "2023-05-01T10:00:00"},
        {"2023-05-01T10:00:00junk", "2023-05-01T10:00:00"},
        {"2023-05-01", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& item : items)
        EXPECT_EQ(Iso(QuickTimeCreationDate(item.text)), item.iso) << item.text;
}

TEST(CaptureTimeTest, AListingIsComparedAsInstantsOnlyWhereEveryTimeHasAnOffset) {
    CaptureTimes times;
    EXPECT_EQ(times.Comparison(), TakenComparison::Instants);
    times.Set("a.jpg", *ExifCaptureTime("2023:05:01 10:00:00", "", "+09:00"));
    times.Set("b.mp4", *MovieHeaderTime(kMay1st0100Utc));  // UTC counts as an offset
    EXPECT_EQ(times.Comparison(), TakenComparison::Instants);
    // One time without an offset cannot be placed as an instant, so it moves the whole listing to
    // wall clocks.
    times.Set("c.jpg", *ExifCaptureTime("2023:05:01 10:00:00", "", ""));
    EXPECT_EQ(times.Comparison(), TakenComparison::WallClock);
    // Setting a name again replaces its time, and the old one must no longer count: the listing
    // goes back to instants and the size is 3, not 4.
    times.Set("c.jpg", *ExifCaptureTime("2023:05:01 10:00:00", "", "+02:00"));  // given anew
    EXPECT_EQ(times.Comparison(), TakenComparison::Instants);
    EXPECT_EQ(times.size(), 3u);
    EXPECT_EQ(times.Find("d.jpg"), nullptr);
}

TEST(CaptureTimeTest, AUtcTimeIsComparedByThisMachinesWallClockWhereLocalTimesAre) {
    const CaptureTime movie = *MovieHeaderTime(kMay1st0100Utc);
    const CaptureTime photo = *ExifCaptureTime("2023:05:01 10:00:00", "", "+09:00");
    {
        // POSIX rules reverse the sign: JST-9 is nine hours ahead of UTC. The movie's 01:00 UTC is
        // 10:00 there, equal to the photo's written 10:00.
        const ScopedZone zone("JST-9");
        EXPECT_EQ(PointOf(movie, TakenComparison::WallClock),
                  PointOf(photo, TakenComparison::WallClock));
    }
    {
        // Here the movie's wall clock is 01:00, while the photo keeps its written 10:00 whatever
        // the machine's zone.
        const ScopedZone zone("UTC0");
        EXPECT_LT(PointOf(movie, TakenComparison::WallClock),
                  PointOf(photo, TakenComparison::WallClock));
        // As instants, the zone does not count.
        EXPECT_EQ(PointOf(movie, TakenComparison::Instants),
                  PointOf(photo, TakenComparison::Instants));
    }
}

// Rows of a list: each file's name, modification time and, where it has one,
// its capture time (Exif date, fraction, offset).
struct File {
    std::string name;
    std::int64_t modified = 0;
    std::optional<CaptureTime> taken;
};

std::optional<CaptureTime> Exif(const char* date, const char* subSeconds = "",
                                const char* offset = "") {
    return ExifCaptureTime(date, subSeconds, offset);
}

// The list and the times are joined by name, so names within one case must differ; a repeated one
// would overwrite the earlier time.
Names SortedByTaken(const std::vector<File>& files, SortDirection direction) {
    FileList list;
    CaptureTimes times;
    for (const File& file : files) {
        list.Append(FileRow{file.name, 0, 0, file.modified});
        // A file without a time gets no entry at all, and the sort falls back to its modification
        // time.
        if (file.taken)
            times.Set(file.name, *file.taken);
    }
    SortListBy(list, SortOrder::Taken, direction, &times);
    Names names;
    for (std::size_t i = 0; i < list.Count(); ++i)
        names.emplace_back(list.Entry(i).name);
    return names;
}

TEST(CaptureTimeTest, TheTakenOrder) {
    // Settles the movie's place in the last case: 01:30 UTC is 10:30 in this zone, after tokyo.jpg
    // at 10:00, where in UTC it would come first. Compared as instants, the same movie falls
    // between tokyo.jpg (01:00 UTC) and london.jpg (02:00 UTC).
    const ScopedZone zone("JST-9");
    const struct {
        const char* what;
        std::vector<File> files;
        Names ascending;
    } cases[] = {
        {"a burst within one second, fractions of different lengths",
         {{"c.jpg", 0, Exif("2023:05:01 10:00:00", "7")},
          {"a.jpg", 0, Exif("2023:05:01 10:00:00", "50")},
          {"b.jpg", 0, Exif("2023:05:01 10:00:00", "")},
          {"d.jpg", 0, Exif("2023:05:01 09:59:59", "99")}},
         {"d.jpg", "b.jpg", "a.jpg", "c.jpg"}},
        {"equal times in natural name order, then by bytes",
         {{"img10.jpg", 0, Exif("2023:05:01 10:00:00")},
          {"img9.jpg", 0, Exif("2023:05:01 10:00:00")},
          {"IMG9.jpg", 0, Exif("2023:05:01 10:00:00")}},
         {"IMG9.jpg", "img9.jpg", "img10.jpg"}},
        {"no capture time: last, by modification time, then in natural order",
         {{"notes10.txt", 5, std::nullopt},
          {"notes9.txt", 5, std::nullopt},
          {"early.txt", 1, std::nullopt},
          {"photo.jpg", 9, Exif("2030:01:01 00:00:00")}},
         {"photo.jpg", "early.txt", "notes9.txt", "notes10.txt"}},
        {"offsets on every file: instants",
         {{"tokyo.jpg", 0, Exif("2023:05:01 10:00:00", "", "+09:00")},
          {"london.jpg", 0, Exif("2023:05:01 02:00:00", "", "+00:00")},
          {"movie.mp4", 0, MovieHeaderTime(kMay1st0100Utc + 1800)}},
         {"tokyo.jpg", "movie.mp4", "london.jpg"}},
        {"offsets on all but one: every file by its wall clock (UTC in this zone)",
         {{"tokyo.jpg", 0, Exif("2023:05:01 10:00:00", "", "+09:00")},
          {"london.jpg", 0, Exif("2023:05:01 02:00:00", "", "+00:00")},
          {"local.jpg", 0, Exif("2023:05:01 05:00:00")},
          {"movie.mp4", 0, MovieHeaderTime(kMay1st0100Utc + 1800)}},
         {"london.jpg", "local.jpg", "tokyo.jpg", "movie.mp4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SortedByTaken(c.files, SortDirection::Ascending), c.ascending);
        // Descending is the exact reverse, ties and files without a time included: in the third
        // case notes10.txt comes first and photo.jpg last.
        const Names descending(c.ascending.rbegin(), c.ascending.rend());
        EXPECT_EQ(SortedByTaken(c.files, SortDirection::Descending), descending);
    }
}

}  // namespace
}  // namespace korimba
