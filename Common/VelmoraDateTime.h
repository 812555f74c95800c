// A local date and time of day held as six plain numbers.
#pragma once

#include <string>

#include "VelmoraDate.h"

namespace VelmoraBased {

class VelmoraDateTime : public VelmoraDate {
public:
    // The current local time.
    VelmoraDateTime();
    // Seconds since 1970-01-01, or since 2001-01-01 when appleEpoch is set.
    VelmoraDateTime(long long seconds, bool appleEpoch);
    // Date 0-0-0 with this time of day.
    VelmoraDateTime(int hour, int minute, int second);
    VelmoraDateTime(int year, int month, int day, int hour, int minute, int second);
    // "MM-DD-YYYY hh:mm:ss"; a field out of range takes its fallback (month and
    // day 1, year 2001, hour 8, minute and second 0), a text of another shape
    // the current time.
    explicit VelmoraDateTime(const char* text);

    // As the constructors; a time the system cannot convert changes nothing.
    void SetDateTime(long long seconds, bool appleEpoch);
    void SetCurrent();

    // "23:59:59"
    std::string ToHHMMSS() const;
    // "23-59-59"
    std::string ToHH_MM_SS() const;
    // "12-31-2023 23:59:59"
    std::string ToMM_DD_YYYYHHMMSS() const;
    // "2023-12-31 23:59:59"
    std::string ToYYYY_MM_DD_HHMMSS() const;
    // ToMM_DD_YYYYHHMMSS() and a line feed on the standard output.
    void Print() const override;

    // Seconds since 1970-01-01 of the fields read as local standard time
    // (daylight saving not applied). A year before 1900 is mirrored at 1900 and
    // the result negated.
    long long To1970Time() const;
    // Seconds since 2001-01-01.
    long long ToIOSDateTime() const;

    // UTC minus local time now, in seconds (positive west of Greenwich).
    static long GetUtcOffset();
    // "+0800" for local time eight hours ahead of UTC, "-0500" five behind.
    static std::string GetUtcOffsetHHMM();

    // Adds whole hours, minutes and seconds; each field carries at most once
    // into the next larger one, and the day changes without a month carry.
    void AddSecond(int seconds);

private:
    void SetFromText(const char* text);

    int m_hour = 0;
    int m_minute = 0;
    int m_second = 0;
};

}  // namespace VelmoraBased
