/*
 * Tests how the user behind a root process is found. ParseUserId accepts only plain decimal text
 * for a uid other than 0 and the all-ones value. InvokingUser, run as root, reads PKEXEC_UID
 * before SUDO_UID and ignores a PKEXEC_UID of 0. When the uid has no passwd entry, a user is still
 * returned if SUDO_GID is set.
 */
#include "InvokingUser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "ScopedEnv.h"

namespace {

TEST(InvokingUser, UserIdIsPlainDecimalAndNeverRoot)
{
    struct Case {
        const char* why;
        const char* text;
        std::optional<uid_t> expected;
    };
    // 4294967295 is (uid_t)-1, which the chown family of calls reads as 'leave unchanged';
    // 99999999999 needs more than 32 bits; both must be refused rather than wrapped.
    const Case kCases[] = {
        {"ordinary user", "1000", 1000u},
        {"root is no invoking user", "0", std::nullopt},
        {"unset", nullptr, std::nullopt},
        {"empty", "", std::nullopt},
        {"sign", "-1", std::nullopt},
        {"trailing text", "1000x", std::nullopt},
        {"blank before", " 1000", std::nullopt},
        {"the 'unchanged' id", "4294967295", std::nullopt},
        {"too long for an id", "99999999999", std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ParseUserId(c.text), c.expected);
    }
}

TEST(InvokingUser, RootTakesPkexecBeforeSudo)
{
    // A non-root process has no invoking user to report, so the table can only be checked with
    // euid 0.
    if (geteuid() != 0) GTEST_SKIP() << "only a process run as root has an invoking user";
    struct Case {
        const char* why;
        const char* pkexecUid;
        const char* sudoUid;
        const char* sudoGid;
        std::optional<uid_t> uid;
    };
    // 65534 has a passwd entry on Debian (nobody); 4242 most likely none.
    const Case kCases[] = {
        {"pkexec", "65534", "4242", nullptr, 65534u},
        {"sudo when pkexec is unset", nullptr, "65534", nullptr, 65534u},
        {"sudo when pkexec names root", "0", "65534", nullptr, 65534u},
        {"no passwd entry: sudo's group", nullptr, "4242", "4343", 4242u},
        {"no passwd entry and no group", nullptr, "4242", nullptr, std::nullopt},
        {"nobody", nullptr, nullptr, nullptr, std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CScopedEnv env;
        env.Set("PKEXEC_UID", c.pkexecUid);
        env.Set("SUDO_UID", c.sudoUid);
        env.Set("SUDO_GID", c.sudoGid);
        std::optional<tagInvokingUser> user = InvokingUser();
        ASSERT_EQ(user.has_value(), c.uid.has_value());
        if (user) {
            EXPECT_EQ(user->uid, *c.uid);
        }
        // Only one row sets SUDO_GID, and it expects gid 4343 together with uid 4242, which has no
        // passwd entry.
        if (user && c.sudoGid) {
            EXPECT_EQ(user->gid, 4343u);
        }
    }
}

}  // namespace
