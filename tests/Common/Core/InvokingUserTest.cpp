// Who started us: the one answer every part of the code gets.
#include "Core/InvokingUser.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "ScopedEnv.h"

namespace {

using BaseCore::InvokingUserOf;
using BaseCore::ParseUserId;

TEST(InvokingUser, UserIdIsPlainDecimalAndNeverRoot)
{
    struct Case {
        const char* why;
        const char* text;
        std::optional<uid_t> expected;
    };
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

TEST(InvokingUser, OnlyRootHasOneAndSudoDecidesBeforePkexec)
{
    struct Case {
        const char* why;
        uid_t effective;
        const char* pkexecUid;
        const char* sudoUid;
        const char* sudoGid;
        std::optional<uid_t> uid;
        gid_t gid;
    };
    // 65534 is "nobody" with its own group 65534 on Debian; 4242 has no entry.
    const Case kCases[] = {
        {"not root: acts as itself", 1000, "65534", "65534", nullptr, std::nullopt, 0},
        {"pkexec alone", 0, "65534", nullptr, nullptr, 65534u, 65534},
        {"sudo when pkexec is unset", 0, nullptr, "65534", nullptr, 65534u, 65534},
        // pkexec clears the environment: beside SUDO_UID it was forged.
        {"both: sudo decides", 0, "4242", "65534", nullptr, 65534u, 65534},
        {"a forged pkexec naming root is ignored", 0, "0", "65534", nullptr, 65534u, 65534},
        {"sudo naming root decides", 0, "65534", "0", nullptr, std::nullopt, 0},
        {"a malformed sudo value decides", 0, "65534", "", nullptr, std::nullopt, 0},
        {"the user's own group before sudo's", 0, nullptr, "65534", "4343", 65534u, 65534},
        {"no user entry: sudo's group", 0, nullptr, "4242", "4343", 4242u, 4343},
        {"no user entry and no group", 0, nullptr, "4242", nullptr, std::nullopt, 0},
        {"no user entry and a malformed group", 0, nullptr, "4242", "0junk", std::nullopt, 0},
        {"no user entry and root's group", 0, nullptr, "4242", "0", std::nullopt, 0},
        {"nobody named", 0, nullptr, nullptr, nullptr, std::nullopt, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        const std::optional<BaseCore::tagInvokingUser> user =
            InvokingUserOf(c.effective, c.pkexecUid, c.sudoUid, c.sudoGid);
        ASSERT_EQ(user.has_value(), c.uid.has_value());
        if (user) {
            EXPECT_EQ(user->uid, *c.uid);
            EXPECT_EQ(user->gid, c.gid);
        }
    }
}

TEST(InvokingUser, ThisProcessAsksItsOwnIdsAndEnvironment)
{
    CScopedEnv env;
    env.Set("PKEXEC_UID", nullptr);
    env.Set("SUDO_UID", "65534");
    env.Set("SUDO_GID", nullptr);
    const std::optional<BaseCore::tagInvokingUser> user = BaseCore::InvokingUser();
    ASSERT_EQ(user.has_value(), geteuid() == 0);
    if (user) {
        EXPECT_EQ(user->uid, 65534u);
    }
}

}  // namespace
