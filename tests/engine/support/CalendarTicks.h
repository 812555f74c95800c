// A calendar time as the engine's time record and as engine ticks (100 ns
// since 1601), through the engine's own conversion.
#pragma once

#include "DataRecoveryCommon/DRUtility.h"

inline NORV::tagDRVTIME_ CalendarTime(unsigned year, unsigned month, unsigned day, unsigned hour = 0,
                                      unsigned minute = 0, unsigned second = 0)
{
    NORV::tagDRVTIME_ t{};
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

inline unsigned long long TicksOf(const NORV::tagDRVTIME_& t)
{
    return static_cast<unsigned long long>(NORV::Get1601Time(t));
}

inline unsigned long long TicksOf(unsigned year, unsigned month, unsigned day, unsigned hour = 0, unsigned minute = 0,
                                  unsigned second = 0)
{
    return TicksOf(CalendarTime(year, month, day, hour, minute, second));
}
