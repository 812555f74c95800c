// A calendar date held as three plain numbers (unchecked).
#pragma once

#include <string>

namespace VelmoraBased {

class VelmoraDate {
public:
    VelmoraDate() = default;
    VelmoraDate(int year, int month, int day);
    virtual ~VelmoraDate() = default;

    void SetDate(int year, int month, int day);
    // "2024-03-05"
    std::string ToYYYY_MM_DD() const;
    // "03-05-2024"
    std::string ToMM_DD_YYYY() const;
    // ToYYYY_MM_DD() and a line feed on the standard output.
    virtual void Print() const;

protected:
    int m_year = 0;
    int m_month = 0;  // 1-12
    int m_day = 0;    // 1-31
};

}  // namespace VelmoraBased
