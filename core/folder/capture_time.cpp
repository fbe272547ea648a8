/*
 * Turns the date texts of Exif and QuickTime and the second counts of movie headers into
 * CaptureTime values, writes them as ISO text, and sorts the list by them. Parsing keeps the
 * seconds as the clock showed them and stores an offset beside them, unapplied. Only PointOf
 * shifts a time, when two are compared, and one sort uses a single TakenComparison throughout.
 * CaptureTimes finds the times by file name, and both the sort's summary keys and its comparison
 * look them up there.
 */
#include "core/folder/capture_time.h"

#include <cstdio>
#include <ctime>

#include "core/folder/extra_orders.h"

namespace korimba {
namespace {

// Seconds from 1904-01-01 (the movie header's epoch) to 1970-01-01.
constexpr std::uint64_t k1904To1970 = 2'082'844'800;
// The last second of the year 9999: the latest time a file is believed.
constexpr std::int64_t kLastSecond = 253'402'300'799;
constexpr std::int64_t kSecondsPerDay = 86'400;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
constexpr std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // Years run from March here: January and February count as the last months of the year before,
    // which puts the leap day at the year's end.
    year -= month <= 2 ? 1 : 0;
    // Division truncates toward zero, so negative years are lowered first: year -1 gives -400 /
    // 400 = -1, and the year of the era is 399, never negative.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // Five months from March on have 153 days, which this spreads in whole numbers: for 1 May,
    // (153 * 2 + 2) / 5 = 61, the days of March and April.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146,097 days; 719,468 is the distance from 0000-03-01 to 1970-01-01.
    return era * 146'097 + static_cast<std::int64_t>(dayOfEra) - 719'468;
}
static_assert(DaysFromCivil(1970, 1, 1) == 0);
// The first day of an era: 5 * 146,097 - 719,468 = 11,017.
static_assert(DaysFromCivil(2000, 3, 1) == 11'017);

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// The inverse of DaysFromCivil, with the same eras and March-based years; a change to one needs
// the matching change in the other.
constexpr CivilDate CivilFromDays(std::int64_t days) {
    days += 719'468;
    const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146'097);
    // Takes out the leap days before dividing by 365. Day 1460, the 29 February that ends the
    // fourth year, gives 1459 / 365 = 3; a plain division would give 4.
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Undoes the 153-day formula: day 61 gives (305 + 2) / 153 = 2, which is May, and the day is
    // 61 - 61 + 1 = 1.
    const unsigned shifted = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    const unsigned month = shifted < 10 ? shifted + 3 : shifted - 9;
    return {static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

constexpr bool IsLeapYear(std::int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

constexpr unsigned DaysInMonth(std::int64_t year, unsigned month) {
    constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, as it indexes the table; ParseDateTime checks that before it
    // calls.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The bytes without the blanks and NUL bytes that pad Exif texts.
std::string_view Trim(std::string_view text) {
    auto blank = [](char c) {
        return c == ' ' || c == '\0' || c == '\t' || c == '\r' || c == '\n';
    };
    // A text of nothing but padding ends up empty, which each of the parsers below refuses.
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The value of `count` digits at `at`, or -1 where they are not all digits.
int Number(std::string_view text, std::size_t at, std::size_t count) {
    // A text too short counts as not all digits, so callers need only test for a negative value.
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!IsDigit(text[i]))
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// "YYYY?MM?DD?HH:MM:SS" at the start of `text`, where the date's two
// separators are one of `dateSeparators` and the one before the time one of
// `timeSeparators`: the seconds since 1970 of that reading of the clock.
std::optional<std::int64_t> ParseDateTime(std::string_view text, std::string_view dateSeparators,
                                          std::string_view timeSeparators) {
    // Only the first 19 characters are judged; what follows them is left to the caller.
    if (text.size() < 19)
        return std::nullopt;
    const auto separator = [&](std::size_t at, std::string_view allowed) {
        return allowed.find(text[at]) != std::string_view::npos;
    };
    // The two date separators must also be the same: "2024:05-01" is refused even where both
    // characters are allowed.
    if (!separator(4, dateSeparators) || text[7] != text[4] || !separator(10, timeSeparators) ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const int year = Number(text, 0, 4), month = Number(text, 5, 2), day = Number(text, 8, 2);
    const int hour = Number(text, 11, 2), minute = Number(text, 14, 2),
              second = Number(text, 17, 2);
    // The month is checked before DaysInMonth uses it. A -1 from Number fails the lower bounds,
    // and so does the zero year of a blank date such as "0000:00:00 00:00:00". Second 60 is let
    // through for leap seconds and counts as second 0 of the next minute.
    if (year < 1 || month < 1 || month > 12 || day < 1 ||
        static_cast<unsigned>(day) > DaysInMonth(year, static_cast<unsigned>(month)) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60)
        return std::nullopt;
    return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) *
               kSecondsPerDay +
           hour * 3600 + minute * 60 + second;
}

// A decimal fraction's digits: the nanoseconds and how many digits were
// recorded (more than nine are cut). Nothing where `digits` is empty or
// holds anything else.
std::optional<std::pair<std::uint32_t, std::uint8_t>> ParseFraction(std::string_view digits) {
    if (digits.empty())
        return std::nullopt;
    std::uint32_t nanoseconds = 0;
    std::size_t used = 0;
    for (const char c : digits) {
        if (!IsDigit(c))
            return std::nullopt;
        // Nine digits stay below 10^9 and fit 32 bits. Later digits are dropped, but still have to
        // be digits.
        if (used < 9) {
            nanoseconds = nanoseconds * 10 + static_cast<std::uint32_t>(c - '0');
            ++used;
        }
    }
    // Scales to nanoseconds: "5" becomes 500,000,000 with one digit recorded, "05" becomes
    // 50,000,000 with two.
    for (std::size_t i = used; i < 9; ++i)
        nanoseconds *= 10;
    return std::pair{nanoseconds, static_cast<std::uint8_t>(used)};
}

// An offset from UTC: "+09:00", "-0530", "+09", "Z". Minutes east of UTC.
std::optional<std::int16_t> ParseOffset(std::string_view text) {
    if (text == "Z")
        return std::int16_t{0};
    if (text.size() < 3 || (text[0] != '+' && text[0] != '-'))
        return std::nullopt;
    const int hours = Number(text, 1, 2);
    int minutes = 0;
    if (text.size() == 6 && text[3] == ':')
        minutes = Number(text, 4, 2);
    else if (text.size() == 5)
        minutes = Number(text, 3, 2);
    else if (text.size() != 3)
        return std::nullopt;
    // Catches the -1 of Number as well: "+09:0" has five characters, so its minutes are read from
    // ":0" and it is refused.
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59)
        return std::nullopt;
    // The sign applies to hours and minutes together: "-0530" gives -330. The largest value, 1439,
    // fits 16 bits.
    const int offset = hours * 60 + minutes;
    return static_cast<std::int16_t>(text[0] == '-' ? -offset : offset);
}

// This machine's offset from UTC at the UTC time `seconds`, in seconds.
std::int64_t LocalOffsetAt(std::int64_t seconds) {
    const auto t = static_cast<std::time_t>(seconds);
    std::tm local;
    // The offset is the one in force at that moment, so summer time is followed; where the
    // conversion fails, the time is left as UTC.
    if (localtime_r(&t, &local) == nullptr)
        return 0;
    return local.tm_gmtoff;
}

// Flipping the top bit puts negative values below the others: -1 becomes 2^63 - 1 and 0 becomes
// 2^63. The unsigned fields of SortSummary need this for times before 1970.
std::uint64_t Biased(std::int64_t value) {
    // Signed to unsigned, keeping the order.
    return static_cast<std::uint64_t>(value) ^ (std::uint64_t{1} << 63);
}

}  // namespace

std::optional<CaptureTime> ExifCaptureTime(std::string_view dateTime, std::string_view subSeconds,
                                           std::string_view offset) {
    const std::optional<std::int64_t> seconds = ParseDateTime(Trim(dateTime), ":-/.", " T");
    if (!seconds)
        return std::nullopt;
    CaptureTime time;
    time.seconds = *seconds;
    // An unreadable fraction or offset does not cost the date: the time is then returned without
    // that part.
    if (const auto fraction = ParseFraction(Trim(subSeconds))) {
        time.nanoseconds = fraction->first;
        time.fractionDigits = fraction->second;
    }
    if (const std::optional<std::int16_t> minutes = ParseOffset(Trim(offset))) {
        time.clock = CaptureTime::Clock::LocalWithOffset;
        time.offsetMinutes = *minutes;
    }
    return time;
}

std::optional<CaptureTime> MovieHeaderTime(std::uint64_t secondsSince1904) {
    // The first test also keeps the subtraction from wrapping around. A header holding 0 falls
    // below 1970 and gives no time.
    if (secondsSince1904 < k1904To1970 ||
        secondsSince1904 - k1904To1970 > static_cast<std::uint64_t>(kLastSecond))
        return std::nullopt;
    CaptureTime time;
    time.seconds = static_cast<std::int64_t>(secondsSince1904 - k1904To1970);
    time.clock = CaptureTime::Clock::Utc;
    return time;
}

std::optional<CaptureTime> QuickTimeCreationDate(std::string_view text) {
    text = Trim(text);
    const std::optional<std::int64_t> seconds = ParseDateTime(text, "-", "T ");
    if (!seconds)
        return std::nullopt;
    CaptureTime time;
    time.seconds = *seconds;
    // Cannot throw: ParseDateTime succeeds only on at least 19 characters.
    std::string_view rest = text.substr(19);
    if (!rest.empty() && rest.front() == '.') {
        // For ".250+0200" the scan stops at the plus sign with end 4: "250" becomes the fraction
        // and "+0200" is left for the offset. A point without digits is skipped and gives no
        // fraction.
        std::size_t end = 1;
        while (end < rest.size() && IsDigit(rest[end]))
            ++end;
        if (const auto fraction = ParseFraction(rest.substr(1, end - 1))) {
            time.nanoseconds = fraction->first;
            time.fractionDigits = fraction->second;
        }
        rest.remove_prefix(end);
    }
    if (const std::optional<std::int16_t> minutes = ParseOffset(rest)) {
        time.clock = CaptureTime::Clock::LocalWithOffset;
        time.offsetMinutes = *minutes;
    }
    return time;
}

std::string IsoText(const CaptureTime& time) {
    std::int64_t days = time.seconds / kSecondsPerDay;
    std::int64_t within = time.seconds % kSecondsPerDay;
    // The remainder of a time before 1970 is negative, so a day is borrowed: -1 becomes day -1,
    // second 86,399, written 1969-12-31T23:59:59.
    if (within < 0) {
        within += kSecondsPerDay;
        --days;
    }
    const CivilDate date = CivilFromDays(days);
    char buffer[64];
    int length = std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02d:%02d:%02d",
                               static_cast<long long>(date.year), date.month, date.day,
                               static_cast<int>(within / 3600), static_cast<int>(within / 60 % 60),
                               static_cast<int>(within % 60));
    std::string text(buffer, static_cast<std::size_t>(length));
    if (time.fractionDigits > 0) {
        // Writes as many digits as were recorded: 250,000,000 with three gives ".250". The width
        // restores leading zeros: 50,000,000 with two is divided down to 5 and written ".05".
        std::uint32_t fraction = time.nanoseconds;
        for (int i = time.fractionDigits; i < 9; ++i)
            fraction /= 10;
        length = std::snprintf(buffer, sizeof buffer, ".%0*u",
                               static_cast<int>(time.fractionDigits), fraction);
        text.append(buffer, static_cast<std::size_t>(length));
    }
    switch (time.clock) {
        case CaptureTime::Clock::Local:
            break;
        case CaptureTime::Clock::Utc:
            text += 'Z';
            break;
        case CaptureTime::Clock::LocalWithOffset: {
            // The sign is written separately, so the division works on the magnitude: -330 gives
            // "-05:30".
            const int minutes = time.offsetMinutes < 0 ? -time.offsetMinutes : time.offsetMinutes;
            length = std::snprintf(buffer, sizeof buffer, "%c%02d:%02d",
                                   time.offsetMinutes < 0 ? '-' : '+', minutes / 60, minutes % 60);
            text.append(buffer, static_cast<std::size_t>(length));
            break;
        }
    }
    return text;
}

// Keeps withoutOffset_ equal to the number of held times that are not instants. A time being
// replaced must leave the count before the new one enters, or setting a name twice would count it
// twice.
void CaptureTimes::Set(std::string_view name, const CaptureTime& time) {
    if (const CaptureTime* held = times_.Find(name); held && !held->IsInstant())
        --withoutOffset_;
    times_.Set(name, time);
    if (!time.IsInstant())
        ++withoutOffset_;
}

// For instants, a recorded offset is subtracted: 12:00 at +120 minutes becomes 10:00 UTC.
// Otherwise clock readings are compared, so a UTC time is moved to this machine's zone and a time
// with an offset stays as read. A local time without an offset is unchanged either way.
TakenPoint PointOf(const CaptureTime& time, TakenComparison comparison) {
    std::int64_t seconds = time.seconds;
    if (comparison == TakenComparison::Instants) {
        if (time.clock == CaptureTime::Clock::LocalWithOffset)
            seconds -= std::int64_t{time.offsetMinutes} * 60;
    } else if (time.clock == CaptureTime::Clock::Utc) {
        seconds += LocalOffsetAt(seconds);
    }
    return {seconds, time.nanoseconds};
}

// Dated files go before undated ones. Two dated files compare by their points and two undated ones
// by modification time; ties in either case go to the natural name order, so only equal names give
// 0.
int CompareTaken(const FileRow& a, const CaptureTime* takenA, const FileRow& b,
                 const CaptureTime* takenB, TakenComparison comparison) {
    if (takenA && takenB) {
        const TakenPoint pointA = PointOf(*takenA, comparison);
        const TakenPoint pointB = PointOf(*takenB, comparison);
        if (pointA != pointB)
            return pointA < pointB ? -1 : 1;
    } else if (takenA || takenB) {
        return takenA ? -1 : 1;
    } else if (a.modified != b.modified) {
        return a.modified < b.modified ? -1 : 1;
    }
    return CompareNatural(a.name, b.name);
}

void SortByTaken(FileList& list, const CaptureTimes& taken, SortDirection direction) {
    // Fixed once for the whole sort: pairs compared by different rules could contradict each other
    // and leave no consistent order.
    const TakenComparison comparison = taken.Comparison();
    const bool ascending = direction == SortDirection::Ascending;
    list.Sort(
        [&](const FileRow& a, const FileRow& b) {
            const int order =
                CompareTaken(a, taken.Find(a.name), b, taken.Find(b.name), comparison);
            // Negating reverses everything, so in descending order the undated files come first
            // and tied names run backwards.
            return ascending ? order : -order;
        },
        [&](const FileRow& entry) {
            // Files with a capture time first, by it; then the rest by
            // modification time. Equal keys go to the comparison's names.
            FileList::SortSummary key{1, Biased(entry.modified), 0};
            if (const CaptureTime* time = taken.Find(entry.name)) {
                const TakenPoint point = PointOf(*time, comparison);
                key = {0, Biased(point.seconds), point.nanoseconds};
            }
            // Complementing reverses unsigned order just as the negation above reverses the
            // comparison. The two must agree, since the comparison is asked only where the keys
            // are equal.
            if (!ascending)
                key = {~key.first, ~key.second, ~key.third};
            return key;
        });
}

}  // namespace korimba
