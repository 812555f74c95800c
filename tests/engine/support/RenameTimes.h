// Engine ticks of a calendar time, for the times the rename handlers set.
#pragma once

#include "DataRecoveryCommon/DRUtility.h"

inline unsigned long long TicksOf(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                                  unsigned second)
{
    NORV::tagDRVTIME_ t{};
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return static_cast<unsigned long long>(NORV::Get1601Time(t));
}
