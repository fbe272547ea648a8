// When a photo or a movie was taken, as the file itself records it, and the
// order of a folder's files by that time (the `taken` order).
//
// Listing by name, size or date never opens a file; only this order reads
// files (core/folder/capture_reading.h). Here are the times themselves, how
// the recorded texts and numbers become times, and how a listing compares
// them. Nothing here touches a file, so all of it can be fed any bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/folder/file_entry.h"
#include "core/folder/file_list.h"
#include "core/folder/name_table.h"
#include "core/folder/ordering.h"

namespace korimba {

// A capture time: a clock's reading to the nanosecond, and which clock it is.
struct CaptureTime {
    enum class Clock : std::uint8_t {
        Local,            // the wall clock where it was taken, its offset from UTC
                          // unknown (Exif without OffsetTime*)
        LocalWithOffset,  // the wall clock and its offset from UTC (Exif with
                          // OffsetTime*, a movie's com.apple.quicktime.creationdate)
        Utc,              // UTC, no local clock known (a movie header)
    };

    // The clock's reading in seconds since 1970-01-01 00:00:00 on that clock
    // (for a local clock, as though the clock were UTC).
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    // Digits of the fraction as it was recorded (at most 9), so that it is
    // shown as it was written: 0 where there was none.
    std::uint8_t fractionDigits = 0;
    Clock clock = Clock::Local;
    std::int16_t offsetMinutes = 0;  // east of UTC; for LocalWithOffset only

    // Whether the time can be placed on UTC's time line.
    bool IsInstant() const { return clock != Clock::Local; }
    friend bool operator==(const CaptureTime&, const CaptureTime&) = default;
};

// Exif's time: `dateTime` as DateTimeOriginal (or DateTimeDigitized) holds
// it ("2023:05:01 10:00:00"), `subSeconds` the digits of SubSecTime* (a
// decimal fraction: "7" is .7, after "50"), `offset` OffsetTime*
// ("+09:00"). Empty or blank texts mean none. Nothing where the date is
// missing, blank ("    :  :     :  :  ") or not a date; a fraction or an
// offset that cannot be read is left out.
std::optional<CaptureTime> ExifCaptureTime(std::string_view dateTime, std::string_view subSeconds,
                                           std::string_view offset);

// A movie header's creation time: UTC seconds since 1904-01-01. Zero, and
// any time before 1970, mean none.
std::optional<CaptureTime> MovieHeaderTime(std::uint64_t secondsSince1904);

// The value of a movie's com.apple.quicktime.creationdate: ISO 8601 local
// time with a fraction and an offset where recorded
// ("2023-05-01T10:00:00+0900", "2023-05-01T10:00:00.25Z").
std::optional<CaptureTime> QuickTimeCreationDate(std::string_view text);

// ISO 8601, with the fraction as recorded and the offset where known:
// "2023-05-01T10:00:00.7+09:00" (a local clock with its offset),
// "2023-05-01T01:00:00Z" (UTC), "2023-05-01T10:00:00" (a local clock alone).
std::string IsoText(const CaptureTime& time);

// How the capture times of one listing are compared, decided once for it so
// that the order is consistent: as instants where every file that has a
// capture time can be placed on UTC's time line; else every one by its local
// wall clock, a UTC time converted to this machine's time zone.
enum class TakenComparison { Instants, WallClock };

// The capture times of a folder's files by name; files without one are not
// held. Kept apart from the list's rows, which never carry them.
class CaptureTimes {
  public:
    // Holds `time` for the file `name` (which has none yet).
    void Set(std::string_view name, const CaptureTime& time);
    // The capture time of `name`, or nullptr where it has none.
    const CaptureTime* Find(std::string_view name) const { return times_.Find(name); }
    std::size_t size() const { return times_.size(); }
    TakenComparison Comparison() const {
        return withoutOffset_ == 0 ? TakenComparison::Instants : TakenComparison::WallClock;
    }

    // Marks `name` (which has no capture time) as a file that "could not be
    // read": the Exif helper overran its time on it, or died.
    void SetCouldNotRead(std::string_view name) { couldNotRead_.Set(name, 1); }
    bool CouldNotRead(std::string_view name) const { return couldNotRead_.Find(name) != nullptr; }
    std::size_t CouldNotReadCount() const { return couldNotRead_.size(); }

  private:
    NameTable<CaptureTime> times_;
    NameTable<char> couldNotRead_;   // (not bool: its values are held in a vector)
    std::size_t withoutOffset_ = 0;  // local clocks without an offset
};

// The point of `time` on the line the listing compares on: seconds (UTC, or
// the local wall clock) and nanoseconds.
struct TakenPoint {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    friend auto operator<=>(const TakenPoint&, const TakenPoint&) = default;
};
TakenPoint PointOf(const CaptureTime& time, TakenComparison comparison);

// The `taken` order of two files, ascending: files with a capture time by
// it, equal times in natural name order, then by the names' bytes; after all
// of them the files without one, by modification time, then in natural name
// order. Negative, 0 or positive.
int CompareTaken(const FileRow& a, const CaptureTime* takenA, const FileRow& b,
                 const CaptureTime* takenB, TakenComparison comparison);

// Orders `list` by `taken` in `direction` (descending reverses the whole
// order, the files without a capture time then coming first).
void SortByTaken(FileList& list, const CaptureTimes& taken, SortDirection direction);

}  // namespace korimba
