// Who started us: the user on whose behalf a process that runs as root works
// when pkexec or sudo started it. What the process makes or starts for that
// user belongs to them, never to root. Every part of the code asks here.
#pragma once

#include <sys/types.h>

#include <optional>

namespace BaseCore {

struct tagInvokingUser {
    uid_t uid;
    gid_t gid;
};

// A user or group id in decimal digits, neither 0 nor out of range; nothing
// otherwise.
std::optional<uid_t> ParseUserId(const char* text);

// The answer for these values: nothing unless the effective user is root.
// SUDO_UID decides when it is set, else PKEXEC_UID: pkexec clears the
// environment, so both at once means a PKEXEC_UID carried in through sudo.
// Either must name a user other than root. The group is the user's
// own from the user database, else SUDO_GID; nothing when neither names one.
std::optional<tagInvokingUser> InvokingUserOf(uid_t effectiveUid, const char* pkexecUid, const char* sudoUid,
                                              const char* sudoGid);

// The answer for this process.
std::optional<tagInvokingUser> InvokingUser();

}  // namespace BaseCore
