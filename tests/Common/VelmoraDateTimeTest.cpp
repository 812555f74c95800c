/*
 * Exercises VelmoraDate and VelmoraDateTime: their fixed text forms, Print through a base
 * reference, parsing of "MM-DD-YYYY HH:MM:SS" text with per-field fallbacks, conversion from and
 * to seconds counted from 1970 or from 2001, the UTC offset, and AddSecond. Results that depend on
 * the local zone are checked under a CScopedTimeZone set for each case, so each expected value
 * follows from that zone string.
 */
#include "VelmoraDateTime.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

#include "ScopedTimeZone.h"
#include "VelmoraDate.h"

using namespace VelmoraBased;

namespace {

TEST(VelmoraDate, Formats)
{
    VelmoraDate date(2024, 3, 5);
    EXPECT_EQ(date.ToMM_DD_YYYY(), "03-05-2024");
    EXPECT_EQ(date.ToYYYY_MM_DD(), "2024-03-05");
    // As the output shows, the arguments are year, month and day; the year is printed without
    // padding, and month and day with two digits.
    date.SetDate(12, 40, -1);  // stored unchecked
    EXPECT_EQ(date.ToYYYY_MM_DD(), "12-40--1");
    EXPECT_EQ(VelmoraDate().ToYYYY_MM_DD(), "0-00-00");

    VelmoraDateTime time(1, 2, 3);
    EXPECT_EQ(time.ToYYYY_MM_DD_HHMMSS(), "0-00-00 01:02:03");
    // ToHH_MM_SS joins the fields with dashes, while ToHHMMSS uses colons.
    EXPECT_EQ(time.ToHH_MM_SS(), "01-02-03");
    VelmoraDateTime full(2023, 12, 31, 23, 59, 59);
    EXPECT_EQ(full.ToMM_DD_YYYYHHMMSS(), "12-31-2023 23:59:59");
    EXPECT_EQ(full.ToHHMMSS(), "23:59:59");
}

TEST(VelmoraDate, PrintUsesTheMostDerivedForm)
{
    VelmoraDate date(2024, 3, 5);
    VelmoraDateTime time(2024, 3, 5, 1, 2, 3);
    const VelmoraDate& asDate = time;
    testing::internal::CaptureStdout();
    date.Print();
    asDate.Print();
    // The call through the VelmoraDate reference prints the date-and-time form, so Print
    // dispatches to the derived type.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "2024-03-05\n03-05-2024 01:02:03\n");
}

TEST(VelmoraDateTime, ParsingWithFallbacks)
{
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"12-31-2023 23:59:59", "2023-12-31 23:59:59"},    {"13-40-2023 25:61:00", "2023-01-01 08:00:00"},
        {"00-00-2023 -1:59:60", "2023-01-01 08:59:00"},    {"02-03-9999 10:11:12", "2001-02-03 10:11:12"},
        {"02-03-0 10:11:12", "0-02-03 10:11:12"},          {"02-03-2020 10:11", "2020-02-03 08:00:00"},
        {"02-03-2020 10:11:12:13", "2020-02-03 08:00:00"}, {"2-3-2020   10:11:12", "2020-02-03 10:11:12"},
        {"02-03-2020 ab:cd:ef", "2020-02-03 00:00:00"},
    };
    // Out-of-range parts fall back one by one: month or day to 1, hour to 8, minute or second to
    // 0, and year 9999 to 2001. A time with other than three parts becomes 08:00:00 as a whole,
    // and non-numeric parts read as 0; for example, 00-00-2023 -1:59:60 keeps only minute 59.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(VelmoraDateTime(c.text).ToYYYY_MM_DD_HHMMSS(), c.expected);
    }
    EXPECT_EQ(VelmoraDateTime("12-31-2023 23:59:59").ToMM_DD_YYYYHHMMSS(), "12-31-2023 23:59:59");
}

TEST(VelmoraDateTime, TextsOfAnotherShapeGiveTheCurrentTime)
{
    // clang-format off
    const char* cases[] = {
        "12-31-2023",               // date only
        "12--2023 01:02:03",        // two date parts: empty ones are dropped
        "12-31-2023 01:02:03 x",    // three parts
        "12-31-2023-1 01:02:03",    // four date parts
        "",
        nullptr,
    };
    // clang-format on
    for (const char* text : cases) {
        SCOPED_TRACE(text ? text : "(null)");
        // Reading the current time before and after brackets the parsed value, so the check does
        // not depend on which second it runs in.
        long long before = VelmoraDateTime().To1970Time();
        long long parsed = VelmoraDateTime(text).To1970Time();
        long long after = VelmoraDateTime().To1970Time();
        EXPECT_GE(parsed, before);
        EXPECT_LE(parsed, after);
    }
}

TEST(VelmoraDateTime, FromSeconds)
{
    struct Case {
        const char* zone;
        long long seconds;
        bool appleEpoch;
        const char* expected;
    } cases[] = {
        {"UTC0", 0, false, "1970-01-01 00:00:00"},      {"UTC0", 978307200, false, "2001-01-01 00:00:00"},
        {"UTC0", 0, true, "2001-01-01 00:00:00"},       {"UTC0", -1, false, "1969-12-31 23:59:59"},
        {"CST-8", 0, false, "1970-01-01 08:00:00"},     {"EST5", 86399, true, "2001-01-01 18:59:59"},
        {"UTC0", LLONG_MAX, true, "0-00-00 00:00:00"},  // cannot be converted: unchanged
        {"UTC0", LLONG_MAX, false, "0-00-00 00:00:00"},
    };
    // With appleEpoch the count starts at 2001-01-01, which is 978307200 seconds after 1970; for
    // example, EST5 with 86399 is 23:59:59 UTC, or 18:59:59 local. LLONG_MAX cannot be converted
    // and leaves the default 0-00-00 value.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.seconds));
        CScopedTimeZone zone(c.zone);
        EXPECT_EQ(VelmoraDateTime(c.seconds, c.appleEpoch).ToYYYY_MM_DD_HHMMSS(), c.expected);
    }
    CScopedTimeZone zone("UTC0");
    VelmoraDateTime kept(2020, 1, 2, 3, 4, 5);
    // A failed conversion keeps the earlier value, and the next valid one replaces it.
    kept.SetDateTime(LLONG_MAX, false);
    EXPECT_EQ(kept.ToYYYY_MM_DD_HHMMSS(), "2020-01-02 03:04:05");
    kept.SetDateTime(1, false);
    EXPECT_EQ(kept.ToYYYY_MM_DD_HHMMSS(), "1970-01-01 00:00:01");
}

TEST(VelmoraDateTime, ToSeconds)
{
    struct Case {
        const char* zone;
        VelmoraDateTime time;
        long long expected;
    } cases[] = {
        {"UTC0", VelmoraDateTime(1970, 1, 1, 0, 0, 0), 0},
        {"CST-8", VelmoraDateTime(2023, 12, 31, 23, 59, 59), 1704038399},
        // Standard time even where daylight saving is in force.
        {"EST5EDT,M3.2.0,M11.1.0", VelmoraDateTime(2023, 7, 1, 12, 0, 0), 1688230800},
        // Before 1900: mirrored at 1900 and negated.
        {"UTC0", VelmoraDateTime(1800, 1, 1, 0, 0, 0), -946684800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        CScopedTimeZone zone(c.zone);
        // CST-8 is eight hours east, so 23:59:59 local is 15:59:59 UTC, or 1704038399. Under
        // EST5EDT, July noon still uses the five-hour offset and becomes 17:00 UTC. For 1800 the
        // mirror year is 2000, which is 946684800 seconds after 1970, then negated.
        EXPECT_EQ(c.time.To1970Time(), c.expected);
        // ToIOSDateTime equals To1970Time less 978307200 in every case.
        EXPECT_EQ(c.time.ToIOSDateTime(), c.expected - 978307200);
    }
    CScopedTimeZone zone("CST-8");
    VelmoraDateTime roundTrip(1700000000, false);
    EXPECT_EQ(roundTrip.To1970Time(), 1700000000);
    VelmoraDateTime apple(700000000, true);
    EXPECT_EQ(apple.ToIOSDateTime(), 700000000);
    EXPECT_EQ(VelmoraDateTime(INT_MIN, INT_MIN, 1, 0, 0, 0).To1970Time(), -1);  // not representable
}

TEST(VelmoraDateTime, UtcOffset)
{
    struct Case {
        const char* zone;
        long offset;
        const char* text;
    } cases[] = {
        {"CST-8", -28800, "+0800"},
        {"IST-5:30", -19800, "+0530"},
        {"EST5", 18000, "-0500"},
        {"UTC0", 0, "-0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        CScopedTimeZone zone(c.zone);
        // The offset counts seconds west of UTC, so CST-8 gives -28800 and the text +0800, while
        // EST5 gives 18000 and -0500; zero prints as -0000.
        EXPECT_EQ(VelmoraDateTime::GetUtcOffset(), c.offset);
        EXPECT_EQ(VelmoraDateTime::GetUtcOffsetHHMM(), c.text);
    }
}

TEST(VelmoraDateTime, AddSecond)
{
    struct Case {
        const char* why;
        VelmoraDateTime start;
        int seconds;
        const char* expected;
    } cases[] = {
        {"hours, minutes and seconds", VelmoraDateTime(2024, 1, 5, 10, 0, 0), 3725, "2024-01-05 11:02:05"},
        {"every field carries", VelmoraDateTime(2024, 1, 5, 23, 59, 59), 1, "2024-01-06 00:00:00"},
        {"the day changes without a month carry", VelmoraDateTime(2024, 1, 31, 23, 0, 0), 3600, "2024-01-32 00:00:00"},
        {"backwards", VelmoraDateTime(2024, 1, 5, 0, 0, 0), -1, "2024-01-04 23:59:59"},
        {"a carry happens at most once", VelmoraDateTime(2024, 1, 5, 0, 0, 0), 50 * 3600, "2024-01-06 26:00:00"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.why);
        // AddSecond carries each field at most once and never into the month: 3725 seconds adds
        // 1:02:05, 50 hours from midnight gives day 6 at hour 26, and day 31 plus an hour gives
        // day 32.
        c.start.AddSecond(c.seconds);
        EXPECT_EQ(c.start.ToYYYY_MM_DD_HHMMSS(), c.expected);
    }
}

}  // namespace
