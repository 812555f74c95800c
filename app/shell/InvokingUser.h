// The user who started the program when it runs as root through pkexec or
// sudo: files and programs the program makes for that user belong to them.
#pragma once

#include <sys/types.h>

#include <optional>

struct tagInvokingUser {
    uid_t uid;
    gid_t gid;
};

// A user id in decimal digits, neither 0 nor out of range; nothing otherwise.
std::optional<uid_t> ParseUserId(const char* text);

// Nothing while the process does not run as root, or when neither
// PKEXEC_UID nor SUDO_UID names a user other than root. The group is the
// user's own, else SUDO_GID.
std::optional<tagInvokingUser> InvokingUser();
