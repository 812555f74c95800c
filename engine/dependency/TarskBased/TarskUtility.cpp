/*
 * Small helpers: strict decimal parsing, a linear array search, the count of online processors and
 * one formatted line to stderr.
 */
#include "TarskBased/TarskUtility.h"

#include <unistd.h>

#include <climits>
#include <cstdarg>
#include <cstdio>

#include "TarskBased/TarskGuard.h"
#include "TarskBased/TarskString.h"

namespace TarskBased {

long long ascii_to_integer(const char* text)
{
    if (!text) return 0;
    unsigned long long value = 0;
    for (; *text; ++text) {
        // Any non-digit, including a sign or a blank, makes the whole result 0; an empty text also
        // gives 0 because the loop never runs.
        if (*text < '0' || *text > '9') return 0;
        unsigned digit = static_cast<unsigned>(*text - '0');
        // Stops before value*10+digit would pass LLONG_MAX: "9223372036854775807" parses, while
        // "9223372036854775808" gives 0.
        if (value > (static_cast<unsigned long long>(LLONG_MAX) - digit) / 10) return 0;
        value = value * 10 + digit;
    }
    return static_cast<long long>(value);
}

bool QueryInArray(unsigned key, const unsigned* pArray, unsigned count)
{
    TARSK_CHECK(pArray != nullptr);
    for (unsigned i = 0; i < count; ++i) {
        if (pArray[i] == key) return true;
    }
    return false;
}

int get_cpu_count()
{
    long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 when it cannot tell; that value, and any value outside int, falls back to
    // 1.
    return count >= 1 && count <= INT_MAX ? static_cast<int>(count) : 1;
}

long long get_system_time() { return 0; }

void debug_print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace TarskBased
