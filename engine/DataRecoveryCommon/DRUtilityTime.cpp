// Engine time: proleptic Gregorian calendar to and from 100-ns ticks since 1601.
#include <sys/time.h>

#include <cctype>
#include <chrono>
#include <ctime>

#include "DataRecoveryCommon/DRUtility.h"

namespace NORV {

namespace {

constexpr long long kSecondsPerDay = 86400;
// Days from 1601-01-01 to 1970-01-01.
constexpr long long kDays1601To1970 = 134774;
// The ticks of 30828-01-01 no longer fit in 63 bits.
constexpr unsigned kLastYear = 30827;

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool IsLeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned DaysInMonth(unsigned year, unsigned month)
{
    static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12 because it indexes the table directly. Get1601Time checks the month
    // before calling this.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a civil date (H. Hinnant's days_from_civil).
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // Starts each year in March, so that a leap day falls at the end of the year. January and
    // February are counted in the year before.
    y -= m <= 2;
    // Rounds the 400-year era toward negative infinity, so years before year 0 still give a
    // non-negative year of era.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For example, 1970-01-01 gives era 4, yoe 369, doy 306 and doe 135080, and 4·146097 + 135080
    // − 719468 = 0. Likewise 1601-01-01 gives −134774, which kDays1601To1970 brings to 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The civil date of a day count since 1970-01-01 (civil_from_days).
void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Removes the era's leap days before dividing by 365, so the last day of a leap year is not
    // counted into the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // Turns the March-based month back into 1 to 12; the year is raised by one for January and
    // February.
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<long long>(yoe) + era * 400 + (m <= 2);
}

void StoreTimeField(tagDRVTIME_& t, int field, unsigned value)
{
    switch (field) {
    case 0: t.year = value >= 3801 ? value - 1900 : value; break;
    // Month, day and hour are masked to their 4- and 6-bit widths, so a day of 99 is stored as 35.
    // A two-digit minute or second never exceeds 99, which fits in 8 bits.
    case 1: t.month = value & 0xF; break;
    case 2: t.day = value & 0x3F; break;
    case 3: t.hour = value & 0x3F; break;
    case 4: t.minute = value; break;
    default: t.second = value; break;
    }
}

}  // namespace

long long Get1601Time(const tagDRVTIME_& t)
{
    // Year and month are checked before DaysInMonth is called, so its table is never indexed
    // outside its 12 entries.
    if (t.year < 1601 || t.year > kLastYear || t.month < 1 || t.month > 12) return -1;
    if (t.day < 1 || t.day > DaysInMonth(t.year, t.month)) return -1;
    // A minute or second of 60 is accepted and carries into the next minute or hour.
    if (t.hour > 23 || t.minute > 60 || t.second > 60) return -1;
    const long long days = DaysFromCivil(t.year, t.month, t.day) + kDays1601To1970;
    // For example, 1601-01-02 00:00:00 is day 1, which gives 86400 seconds or 864000000000 ticks.
    const long long seconds = days * kSecondsPerDay + t.hour * 3600LL + t.minute * 60LL + t.second;
    return seconds * static_cast<long long>(kTicksPerSecond);
}

int GetTimeFrom1601Tm(unsigned long long ticks, tagDRVTIME_& t)
{
    // Ticks below one second are dropped.
    const unsigned long long seconds = ticks / kTicksPerSecond;
    const long long days = static_cast<long long>(seconds / kSecondsPerDay);
    const unsigned secondOfDay = static_cast<unsigned>(seconds % kSecondsPerDay);
    long long year = 0;
    unsigned month = 0;
    unsigned day = 0;
    // The day count is shifted from 1601 to the 1970 epoch that CivilFromDays counts from.
    CivilFromDays(days - kDays1601To1970, year, month, day);
    t.year = static_cast<unsigned>(year);
    t.month = month;
    t.day = day;
    t.hour = secondOfDay / 3600;
    t.minute = secondOfDay / 60 % 60;
    t.second = secondOfDay % 60;
    return 0;
}

unsigned long long Get1970to1601(unsigned long long ticks1970, int fromZone, int toZone)
{
    // A westward move makes shift negative. It wraps when cast to unsigned, and the addition wraps
    // back, so the result is the sum less the shift's size.
    const long long shift = (static_cast<long long>(toZone) - fromZone) * static_cast<long long>(kTicksPerHour);
    return ticks1970 + kTicks1601To1970 + static_cast<unsigned long long>(shift);
}

long long GetLocalUtcOffsetTicks(long long secondsSince1970)
{
    const time_t moment = static_cast<time_t>(secondsSince1970);
    struct tm local {};
    // When the local time cannot be computed, no offset is applied.
    if (!localtime_r(&moment, &local)) return 0;
    // tm_gmtoff is in seconds east of UTC, so zones west of UTC give a negative offset.
    return static_cast<long long>(local.tm_gmtoff) * static_cast<long long>(kTicksPerSecond);
}

void GetSystemTime2FileTime(unsigned long long* out)
{
    if (!out) return;
    // Milliseconds become ticks at 10000 per millisecond. The 1970 epoch and the local offset are
    // then added, so the result is local time, not UTC.
    const unsigned long long milliseconds = GetHiSystemTimes();
    const long long offset = GetLocalUtcOffsetTicks(static_cast<long long>(milliseconds / 1000));
    *out = milliseconds * (kTicksPerSecond / 1000) + kTicks1601To1970 + static_cast<unsigned long long>(offset);
}

unsigned long long GetHiSystemTimes()
{
    struct timeval now {};
    gettimeofday(&now, nullptr);
    // Microseconds below one millisecond are dropped.
    return static_cast<unsigned long long>(now.tv_sec) * 1000 + static_cast<unsigned long long>(now.tv_usec) / 1000;
}

int GetStrTime2Tm(const std::string& text, tagDRVTIME_& t)
{
    // The length is checked before any digit is read. 14 is the length of all six runs written
    // with no separators.
    if (text.size() < 14) return -1;
    auto isDigit = [&](size_t i) { return std::isdigit(static_cast<unsigned char>(text[i])) != 0; };
    size_t i = 0;
    for (int field = 0; field < 6 && i < text.size();) {
        // Every non-digit is skipped, so any separator, or several in a row, divides the runs.
        if (!isDigit(i)) {
            ++i;
            continue;
        }
        const size_t limit = field == 0 ? 4 : 2;
        unsigned value = 0;
        size_t digits = 0;
        for (; i < text.size() && isDigit(i); ++i, ++digits) {
            // A run longer than its limit returns at once, keeping the fields already stored. For
            // example, "20240305103000" reads a fifth year digit first and so stores no field at
            // all.
            if (digits == limit) return 0;
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
        }
        // A field is stored only when its run ends within the limit, and the next run fills the
        // next field.
        StoreTimeField(t, field++, value);
    }
    return 0;
}

}  // namespace NORV
