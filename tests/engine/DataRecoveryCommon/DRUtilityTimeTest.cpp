/*
 * Tests the engine's time conversions: the packed tagDRVTIME_ fields, calendar time to ticks since
 * 1601-01-01 and back, 1970-based values with zone hours, the present time from the system clock,
 * and EXIF-style date text. Ticks are 100-nanosecond units, as the rows show: second 60 of the
 * first day is 600000000 ticks, or 60 times 10^7. Invalid calendar input gives -1 instead of a
 * clamped value, and round trips must give back every field.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "CalendarTicks.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "ScopedTimeZone.h"

namespace NORV {
namespace {

// Compares all six fields one by one, so a failure names the field that differs.
void ExpectTime(const tagDRVTIME_& t, unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                unsigned second)
{
    EXPECT_EQ(t.year, year);
    EXPECT_EQ(t.month, month);
    EXPECT_EQ(t.day, day);
    EXPECT_EQ(t.hour, hour);
    EXPECT_EQ(t.minute, minute);
    EXPECT_EQ(t.second, second);
}

TEST(EngineTime, PackedWordLayout)
{
    // The first word packs the second in bits 0-7, the minute in 8-15, the hour in 16-21, the day
    // in 22-27 and the month in 28-31. The year fills the whole second word.
    const tagDRVTIME_ t = CalendarTime(2024, 12, 31, 23, 59, 58);
    uint32_t words[2];
    std::memcpy(words, &t, sizeof(words));
    EXPECT_EQ(words[0], 58u | 59u << 8 | 23u << 16 | 31u << 22 | 12u << 28);
    EXPECT_EQ(words[1], 2024u);
}

TEST(EngineTime, CalendarTimeToTicks)
{
    struct Case {
        const char* why;
        tagDRVTIME_ time;
        long long expected;
    };
    // Minute 60 and second 60 are accepted as a whole hour and a whole minute: 60 minutes is 3600
    // seconds times 10^7, or 36000000000 ticks. Hour 24, minute 61 and second 61 are refused. A
    // result that would not fit a signed 64-bit value gives -1, so 30828-01-01 is refused while
    // 30827-12-31 23:59:59 round-trips below.
    const Case kCases[] = {
        {"start of the scale", CalendarTime(1601, 1, 1), 0},
        {"start of 1970", CalendarTime(1970, 1, 1), 116444736000000000LL},
        {"leap day of a year divisible by 400", CalendarTime(2000, 2, 29), 125962560000000000LL},
        {"leap day at noon", CalendarTime(2024, 2, 29, 12), 133536816000000000LL},
        {"minute 60 is accepted", CalendarTime(1601, 1, 1, 0, 60), 36000000000LL},
        {"second 60 is accepted", CalendarTime(1601, 1, 1, 0, 0, 60), 600000000LL},
        {"no leap day in a century year", CalendarTime(1900, 2, 29), -1},
        {"no leap day in 2100", CalendarTime(2100, 2, 29), -1},
        {"hour 24", CalendarTime(2020, 1, 1, 24), -1},
        {"minute 61", CalendarTime(2020, 1, 1, 0, 61), -1},
        {"second 61", CalendarTime(2020, 1, 1, 0, 0, 61), -1},
        {"month 0 (an all-zero FAT date)", CalendarTime(1980, 0, 0), -1},
        {"month 13", CalendarTime(2020, 13, 1), -1},
        {"day 0", CalendarTime(2020, 1, 0), -1},
        {"April 31", CalendarTime(2020, 4, 31), -1},
        {"before the scale", CalendarTime(1600, 12, 31), -1},
        {"ticks past 63 bits", CalendarTime(30828, 1, 1), -1},
        {"a year that would overflow the ticks", CalendarTime(4000000000u, 1, 1), -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // Each refused time gives exactly -1, and each valid time is compared with its exact tick
        // count.
        EXPECT_EQ(Get1601Time(c.time), c.expected);
    }
}

TEST(EngineTime, TicksToCalendarTime)
{
    tagDRVTIME_ t{};
    // A return of 0 means success. Tick 0 is midnight at the start of 1601-01-01.
    EXPECT_EQ(GetTimeFrom1601Tm(0, t), 0);
    ExpectTime(t, 1601, 1, 1, 0, 0, 0);
    GetTimeFrom1601Tm(116444736000000000ull + 9999999, t);  // parts of a second are dropped
    ExpectTime(t, 1970, 1, 1, 0, 0, 0);
    GetTimeFrom1601Tm(~0ull, t);  // the largest value must not fail
    // This year lies far beyond 30827, the last year Get1601Time accepts, so this value cannot
    // round-trip.
    EXPECT_EQ(t.year, 60056u);
}

TEST(EngineTime, RoundTrips)
{
    // clang-format off
    const tagDRVTIME_ kTimes[] = {
        CalendarTime(2024, 2, 29, 12, 0, 0),   CalendarTime(2000, 2, 29, 23, 59, 59), CalendarTime(1601, 12, 31, 23, 59, 59),
        CalendarTime(1999, 12, 31, 23, 59, 59), CalendarTime(2400, 2, 29, 1, 2, 3),   CalendarTime(30827, 12, 31, 23, 59, 59),
        CalendarTime(1980, 1, 1, 0, 0, 0),
    };
    // clang-format on
    for (const tagDRVTIME_& time : kTimes) {
        SCOPED_TRACE(std::to_string(time.year) + "-" + std::to_string(time.month) + "-" + std::to_string(time.day));
        long long ticks = Get1601Time(time);
        // A negative value would mean the time was refused, so the row stops here instead of
        // converting it back.
        ASSERT_GE(ticks, 0);
        tagDRVTIME_ back{};
        GetTimeFrom1601Tm(static_cast<unsigned long long>(ticks), back);
        ExpectTime(back, time.year, time.month, time.day, time.hour, time.minute, time.second);
    }
}

TEST(EngineTime, From1970WithZones)
{
    // Eight hours is 8 x 3600 x 10^7 = 288000000000 ticks. The third argument adds that many hours
    // and the second subtracts them. The first is added as raw ticks, as the +10 in the last row
    // shows.
    EXPECT_EQ(Get1970to1601(0, 0, 8), 116444736000000000ull + 288000000000ull);
    EXPECT_EQ(Get1970to1601(0, 0, 0), 116444736000000000ull);
    EXPECT_EQ(Get1970to1601(10, 8, 0), 116444736000000000ull + 10 - 288000000000ull);
}

TEST(EngineTime, PresentTimeUsesTheMachinesOwnOffset)
{
    for (const tagZoneOffset& c : kZoneOffsets) {
        SCOPED_TRACE(c.zone);
        CScopedTimeZone zone(c.zone);
        // GetHiSystemTimes gives milliseconds since 1970. Multiplying by 10000 turns them into
        // ticks, and kTicks1601To1970 moves them onto the 1601 scale. This UTC reading is taken
        // before the call under test.
        const unsigned long long utcBefore = GetHiSystemTimes() * 10000 + kTicks1601To1970;
        unsigned long long now = 0;
        GetSystemTime2FileTime(&now);
        // The difference is the zone offset plus the time between the two readings. It must
        // therefore lie between the offset and two seconds past it.
        const long long shift = static_cast<long long>(now - utcBefore);
        EXPECT_GE(shift, c.offsetHours * static_cast<long long>(kTicksPerHour));
        EXPECT_LT(shift,
                  c.offsetHours * static_cast<long long>(kTicksPerHour) + 2 * static_cast<long long>(kTicksPerSecond));
    }
    // The call with a null output pointer must still return normally.
    GetSystemTime2FileTime(nullptr);
}

TEST(EngineTime, MillisecondsSince1970)
{
    const auto system =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const long long ours = static_cast<long long>(GetHiSystemTimes());
    // The two clocks are read at slightly different moments, so a difference of up to one second
    // is allowed.
    EXPECT_LE(std::llabs(ours - system), 1000);
}

TEST(EngineTime, DateTextToCalendarTime)
{
    struct Case {
        const char* why;
        const char* text;
        int result;
        unsigned year, month, day, hour, minute, second;
    };
    // Fields not read keep the preset 1601-01-01 01:01:01.
    const Case kCases[] = {
        {"usual EXIF form", "2021:06:15 08:30:05", 0, 2021, 6, 15, 8, 30, 5},
        {"any separators", "2021-06-15T08.30.05Z", 0, 2021, 6, 15, 8, 30, 5},
        {"single digits", "2021-6-5 8:3:5 zzzz", 0, 2021, 6, 5, 8, 3, 5},
        {"13 characters", "2021:06:15 08", -1, 1601, 1, 1, 1, 1, 1},
        {"digits run together", "20210615083005", 0, 1601, 1, 1, 1, 1, 1},
        {"long minute ends the reading", "2021:06:15 08:300:05", 0, 2021, 6, 15, 8, 1, 1},
        {"year 3801 or more loses 1900", "3901:01:02 03:04:05", 0, 2001, 1, 2, 3, 4, 5},
        {"day keeps the bits of its field", "2021:01:70 03:04:05", 0, 2021, 1, 6, 3, 4, 5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // The preset differs from each value a row expects to change, so a field that was not read
        // is easy to see.
        tagDRVTIME_ t = CalendarTime(1601, 1, 1, 1, 1, 1);
        // The 13-character text gives -1. Longer text gives 0 even when its digits cannot be split
        // into fields, and reading stops at a field that is too long, such as minute 300. A year
        // of 3801 or more loses 1900, so 3901 becomes 2001. The day keeps only the 6 bits of its
        // packed field: 70 is 1000110 in binary, and its low 6 bits give 6.
        EXPECT_EQ(GetStrTime2Tm(c.text, t), c.result);
        ExpectTime(t, c.year, c.month, c.day, c.hour, c.minute, c.second);
    }
}

}  // namespace
}  // namespace NORV
