/*
 * Decides the invoking user from the effective uid and the pkexec and sudo environment variables,
 * parsing each id with a strict decimal reader. InvokingUser only feeds this process's values to
 * InvokingUserOf, which does all the deciding.
 */
#include "Core/InvokingUser.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <limits>

#include "Core/UserAccount.h"

namespace BaseCore {

namespace {

// Ten digits hold any 32-bit id, and the length limit keeps value far below the range of unsigned
// long long.
constexpr size_t kMaxIdDigits = 10;

}  // namespace

std::optional<uid_t> ParseUserId(const char* text)
{
    // Example: "+5", " 5" and "" are refused here or in the loop; "1000" gives 1000.
    if (text == nullptr || *text == '\0' || std::strlen(text) > kMaxIdDigits) return std::nullopt;
    unsigned long long value = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(*c - '0');
    }
    // (uid_t)-1 means "unchanged" to chown and setuid.
    if (value == 0 || value >= std::numeric_limits<uid_t>::max()) return std::nullopt;
    return static_cast<uid_t>(value);
}

std::optional<tagInvokingUser> InvokingUserOf(uid_t effectiveUid, const char* pkexecUid, const char* sudoUid,
                                              const char* sudoGid)
{
    if (effectiveUid != 0) return std::nullopt;
    // pkexec clears the environment: a PKEXEC_UID beside SUDO_UID was carried
    // in (sudo -E) by whoever set it.
    const std::optional<uid_t> uid = ParseUserId(sudoUid != nullptr ? sudoUid : pkexecUid);
    if (!uid) return std::nullopt;
    // The account's primary group wins over SUDO_GID, which is only used for a uid the user
    // database does not know.
    if (const std::optional<tagUserAccount> account = FindUserAccount(*uid)) return tagInvokingUser{*uid, account->gid};
    const std::optional<uid_t> gid = ParseUserId(sudoGid);
    if (!gid) return std::nullopt;
    return tagInvokingUser{*uid, static_cast<gid_t>(*gid)};
}

std::optional<tagInvokingUser> InvokingUser()
{
    return InvokingUserOf(geteuid(), std::getenv("PKEXEC_UID"), std::getenv("SUDO_UID"), std::getenv("SUDO_GID"));
}

}  // namespace BaseCore
