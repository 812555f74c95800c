#include <cctype>
#include <climits>

#include "hostinfo/HostInfo.h"

namespace hostinfo {

namespace {

// Reads the digits at pos; false when there are none. Values are capped so a
// strange release text cannot overflow.
bool ReadNumber(const std::string& text, size_t& pos, int& value)
{
    size_t start = pos;
    long long number = 0;
    while (pos < text.size() && isdigit(static_cast<unsigned char>(text[pos]))) {
        if (number < INT_MAX) number = number * 10 + (text[pos] - '0');
        ++pos;
    }
    value = static_cast<int>(number < INT_MAX ? number : INT_MAX);
    return pos > start;
}

}  // namespace

std::optional<SystemVersion> ParseKernelRelease(const std::string& release)
{
    SystemVersion version;
    size_t pos = 0;
    if (!ReadNumber(release, pos, version.major)) return std::nullopt;
    int* rest[] = {&version.minor, &version.patch};
    for (int* part : rest) {
        if (pos >= release.size() || release[pos] != '.') break;
        ++pos;
        if (!ReadNumber(release, pos, *part)) break;
    }
    return version;
}

}  // namespace hostinfo
