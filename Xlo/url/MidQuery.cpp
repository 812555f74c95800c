/*
 * Adds the identifier to an address as a _mid query parameter, after checking whether the query
 * already names one.
 */
#include "MidQuery.h"

namespace xlo {

namespace {

bool HasMidParameter(const std::string& url, size_t query)
{
    // The search starts at the "?", which is never "_", so at - 1 stays in range. A "x_mid="
    // inside another name does not count.
    for (size_t at = url.find("_mid=", query); at != std::string::npos; at = url.find("_mid=", at + 1)) {
        const char before = url[at - 1];
        if (before == '?' || before == '&') return true;
    }
    return false;
}

}  // namespace

std::string JoinMidQuery(const std::string& url, const std::string& mid)
{
    if (mid.empty()) return url;
    const size_t query = url.find('?');
    if (query == std::string::npos) return url + "?_mid=" + mid;
    if (HasMidParameter(url, query)) return url;
    const char last = url.back();
    // "a?b=1" gives "a?b=1&_mid=M", and "a?" gives "a?_mid=M".
    return url + (last == '?' || last == '&' ? "" : "&") + "_mid=" + mid;
}

}  // namespace xlo
