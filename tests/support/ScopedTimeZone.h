// Sets TZ for one scope and restores it after. POSIX rules ("CST-8", "UTC0")
// need no time-zone database.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

class CScopedTimeZone {
public:
    explicit CScopedTimeZone(const char* rule)
    {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (m_had) m_old = old;
        setenv("TZ", rule, 1);
        tzset();
    }
    ~CScopedTimeZone()
    {
        if (m_had) {
            setenv("TZ", m_old.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    CScopedTimeZone(const CScopedTimeZone&) = delete;
    CScopedTimeZone& operator=(const CScopedTimeZone&) = delete;

private:
    std::string m_old;
    bool m_had = false;
};

// Zones east of, at and west of UTC with their offsets from it.
struct tagZoneOffset {
    const char* zone;
    long long offsetHours;
};
inline constexpr tagZoneOffset kZoneOffsets[] = {{"UTC0", 0}, {"CST-8", 8}, {"EST5", -5}};
