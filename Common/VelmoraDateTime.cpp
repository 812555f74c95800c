/*
 * Converts between second counts, text and the six date and time fields, using the C library's
 * local-time functions. A conversion that overflows or that the system rejects either leaves the
 * fields as they were or answers -1; nothing is raised. Text parsing falls back field by field.
 * AddSecond changes the fields in place and never checks the day against its month.
 */
#include "VelmoraDateTime.h"

#include <climits>
#include <cstdio>
#include <ctime>
#include <vector>

#include "VelmoraBasedString.h"

namespace VelmoraBased {

namespace {

// 2001-01-01 00:00:00 UTC in seconds since 1970-01-01.
constexpr long long kAppleEpochSeconds = 978307200;

// Parses as long long and keeps the value only when it lies in [low, high]. For a month (low 1,
// high 12, fallback 1), "13" gives 1 and "7" gives 7.
int FieldOrFallback(const std::string& text, int low, int high, int fallback)
{
    long long value = string_to_long(text.c_str());
    return value >= low && value <= high ? static_cast<int>(value) : fallback;
}

// Guards the narrowing casts below, where a long long outside int range would change value.
bool FitsInt(long long value) { return value >= INT_MIN && value <= INT_MAX; }

// One field plus a change that carries at most once into the next field.
int AddWithCarry(int field, long long change, int span, long long& carry)
{
    // The sum is taken in long long and corrected by at most one span, so it stays in range only
    // while |change| stays below span. Example: field 59, change 2, span 60 gives 61, then 1 with
    // carry +1.
    long long value = field + change;
    if (value >= span) {
        value -= span;
        carry += 1;
    } else if (value < 0) {
        value += span;
        carry -= 1;
    }
    return static_cast<int>(value);
}

}  // namespace

VelmoraDateTime::VelmoraDateTime() { SetCurrent(); }

VelmoraDateTime::VelmoraDateTime(long long seconds, bool appleEpoch) { SetDateTime(seconds, appleEpoch); }

VelmoraDateTime::VelmoraDateTime(int hour, int minute, int second) : m_hour(hour), m_minute(minute), m_second(second) {}

VelmoraDateTime::VelmoraDateTime(int year, int month, int day, int hour, int minute, int second)
    : VelmoraDate(year, month, day), m_hour(hour), m_minute(minute), m_second(second)
{
}

VelmoraDateTime::VelmoraDateTime(const char* text) { SetFromText(text); }

// Every check runs before any field is written, so a failure anywhere leaves the object unchanged.
// __builtin_add_overflow stops the 2001 shift from wrapping, and localtime_r fails for values the
// calendar cannot hold.
void VelmoraDateTime::SetDateTime(long long seconds, bool appleEpoch)
{
    long long since1970 = seconds;
    if (appleEpoch && __builtin_add_overflow(seconds, kAppleEpochSeconds, &since1970)) return;
    time_t time = static_cast<time_t>(since1970);
    tm local{};
    if (!localtime_r(&time, &local)) return;
    // tm_year counts from 1900 and is widened before the add, so a year near INT_MAX cannot
    // overflow; FitsInt keeps the cast exact.
    long long year = static_cast<long long>(local.tm_year) + 1900;
    if (!FitsInt(year)) return;
    // tm_mon is 0-based, so January (0) is stored as month 1.
    SetDate(static_cast<int>(year), local.tm_mon + 1, local.tm_mday);
    m_hour = local.tm_hour;
    m_minute = local.tm_min;
    m_second = local.tm_sec;
}

void VelmoraDateTime::SetCurrent() { SetDateTime(static_cast<long long>(std::time(nullptr)), false); }

void VelmoraDateTime::SetFromText(const char* text)
{
    // Anything other than exactly two space-separated pieces, or a date that is not three
    // dash-separated parts, falls back to the current time.
    std::vector<std::string> halves = str_split(text, " ");
    std::vector<std::string> date = halves.size() == 2 ? str_split(halves[0].c_str(), "-") : std::vector<std::string>();
    if (date.size() != 3) {
        SetCurrent();
        return;
    }
    // The order is month-day-year: "12-31-2023" gives 2023-12-31. The day is checked only against
    // 1–31, never against its month.
    SetDate(FieldOrFallback(date[2], 0, 9998, 2001), FieldOrFallback(date[0], 1, 12, 1),
            FieldOrFallback(date[1], 1, 31, 1));
    // A time that is not three colon-separated parts becomes 08:00:00, and the parsed date is
    // kept.
    std::vector<std::string> time = str_split(halves[1].c_str(), ":");
    if (time.size() == 3) {
        m_hour = FieldOrFallback(time[0], 0, 23, 8);
        m_minute = FieldOrFallback(time[1], 0, 59, 0);
        m_second = FieldOrFallback(time[2], 0, 59, 0);
    } else {
        m_hour = 8;
        m_minute = 0;
        m_second = 0;
    }
}

std::string VelmoraDateTime::ToHHMMSS() const { return str_format("%02d:%02d:%02d", m_hour, m_minute, m_second); }

std::string VelmoraDateTime::ToHH_MM_SS() const { return str_format("%02d-%02d-%02d", m_hour, m_minute, m_second); }

std::string VelmoraDateTime::ToMM_DD_YYYYHHMMSS() const { return ToMM_DD_YYYY() + " " + ToHHMMSS(); }

std::string VelmoraDateTime::ToYYYY_MM_DD_HHMMSS() const { return ToYYYY_MM_DD() + " " + ToHHMMSS(); }

void VelmoraDateTime::Print() const { std::printf("%s\n", ToMM_DD_YYYYHHMMSS().c_str()); }

long long VelmoraDateTime::To1970Time() const
{
    // Example: 1850 becomes 3800 − 1850 = 1950, so tm_year is 50, and the seconds are negated at
    // the end.
    bool mirrored = m_year < 1900;
    long long year = mirrored ? 3800LL - m_year : m_year;  // 1900 + (1900 - year)
    long long month = static_cast<long long>(m_month) - 1;
    // A -1 here matches what mktime itself answers on failure.
    if (!FitsInt(year - 1900) || !FitsInt(month)) return -1;
    tm fields{};
    fields.tm_year = static_cast<int>(year - 1900);
    fields.tm_mon = static_cast<int>(month);
    fields.tm_mday = m_day;
    fields.tm_hour = m_hour;
    fields.tm_min = m_minute;
    fields.tm_sec = m_second;
    fields.tm_isdst = 0;  // standard time
    // mktime reads the fields as local time and normalizes values out of range; day 32 of January,
    // for instance, counts as February 1.
    long long seconds = static_cast<long long>(std::mktime(&fields));
    return mirrored ? -seconds : seconds;
}

// Shifts by the 978307200 seconds between 1970 and 2001; a -1 from To1970Time comes out here as
// -978307201.
long long VelmoraDateTime::ToIOSDateTime() const { return To1970Time() - kAppleEpochSeconds; }

// tm_gmtoff is seconds east of UTC, hence the negation. Answers 0 when localtime_r fails.
long VelmoraDateTime::GetUtcOffset()
{
    time_t now = std::time(nullptr);
    tm local{};
    if (!localtime_r(&now, &local)) return 0;
    return -local.tm_gmtoff;
}

// The sign is flipped back for display. An offset of -19800 gives 19800 / 3600 = 5 hours and 19800
// % 3600 / 60 = 30 minutes, printed "+0530".
std::string VelmoraDateTime::GetUtcOffsetHHMM()
{
    long offset = GetUtcOffset();
    long magnitude = offset < 0 ? -offset : offset;
    int hours = static_cast<int>(magnitude / 3600);
    int minutes = static_cast<int>(magnitude % 3600 / 60);
    return std::string(offset < 0 ? "+" : "-") + int_to_fix_str(hours, 2, '0', false) +
           int_to_fix_str(minutes, 2, '0', false);
}

// Example: 23:59:00 plus 3725 seconds gives hours 1, minutes 2 and seconds 5. The second becomes
// 5, the minute 61 → 1 with hours 2, and the hour 25 → 1 with days 1. The result is 01:01:05 on
// the next day number.
void VelmoraDateTime::AddSecond(int seconds)
{
    long long hours = seconds / 3600;
    long long minutes = seconds % 3600 / 60;
    long long days = 0;
    m_second = AddWithCarry(m_second, seconds % 60, 60, minutes);
    m_minute = AddWithCarry(m_minute, minutes, 60, hours);
    m_hour = AddWithCarry(m_hour, hours, 24, days);
    m_day = static_cast<int>(m_day + days);
}

}  // namespace VelmoraBased
