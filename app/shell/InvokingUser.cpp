/*
 * Parses user ids from environment text and, when running as root, finds the invoking user's id
 * and group.
 */
#include "InvokingUser.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

std::optional<uid_t> ParseUserId(const char* text)
{
    // At most 10 digits keeps the value below 10^10, so it cannot overflow unsigned long long.
    if (text == nullptr || *text == '\0' || std::strlen(text) > 10) return std::nullopt;
    unsigned long long value = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(*c - '0');
    }
    // (uid_t)-1 means "unchanged" to chown and setuid.
    if (value == 0 || value >= std::numeric_limits<uid_t>::max()) return std::nullopt;
    return static_cast<uid_t>(value);
}

std::optional<tagInvokingUser> InvokingUser()
{
    if (geteuid() != 0) return std::nullopt;
    // pkexec's variable is tried before sudo's.
    std::optional<uid_t> uid = ParseUserId(std::getenv("PKEXEC_UID"));
    if (!uid) uid = ParseUserId(std::getenv("SUDO_UID"));
    if (!uid) return std::nullopt;

    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // An entry too large for the 16 KiB buffer falls through like a missing one. SUDO_GID is
    // parsed by the same rules, so group 0 is refused.
    if (getpwuid_r(*uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return tagInvokingUser{*uid, found->pw_gid};
    std::optional<uid_t> gid = ParseUserId(std::getenv("SUDO_GID"));
    if (!gid) return std::nullopt;
    return tagInvokingUser{*uid, static_cast<gid_t>(*gid)};
}
