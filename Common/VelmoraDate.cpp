/*
 * Stores the three numbers as given, with no range check, and formats them with str_format. The
 * year takes as many digits as it has; month and day are padded to two.
 */
#include "VelmoraDate.h"

#include <cstdio>

#include "VelmoraBasedString.h"

namespace VelmoraBased {

VelmoraDate::VelmoraDate(int year, int month, int day) { SetDate(year, month, day); }

void VelmoraDate::SetDate(int year, int month, int day)
{
    m_year = year;
    m_month = month;
    m_day = day;
}

std::string VelmoraDate::ToYYYY_MM_DD() const { return str_format("%d-%02d-%02d", m_year, m_month, m_day); }

std::string VelmoraDate::ToMM_DD_YYYY() const { return str_format("%02d-%02d-%d", m_month, m_day, m_year); }

void VelmoraDate::Print() const { std::printf("%s\n", ToYYYY_MM_DD().c_str()); }

}  // namespace VelmoraBased
