// Folders and files a recovery run as root makes belong to the user who
// started it, group included: never to root, never to a group read from a
// malformed SUDO_GID.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ProductAdapter/CDRRecoveryDestination.h"
#include "ScopedEnv.h"
#include "TestFolder.h"

namespace {

using NORV::CDRRecoveryDestination;

TEST(CDRRecoveryDestinationOwnerTest, MadeFoldersGoToTheInvokingUserAndTheirOwnGroup)
{
    if (geteuid() != 0) GTEST_SKIP() << "only a process run as root hands what it makes over";
    struct Case {
        const char* why;
        const char* sudoGid;
    };
    // 65534 is "nobody" with its own group "nogroup" (65534) on Debian.
    const Case kCases[] = {
        {"no SUDO_GID", nullptr},
        {"a SUDO_GID with text after the digits", "0junk"},
        {"a SUDO_GID naming root's group", "0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CScopedEnv env;
        env.Set("PKEXEC_UID", nullptr);
        env.Set("SUDO_UID", "65534");
        env.Set("SUDO_GID", c.sudoGid);
        CTestFolder folder;
        CDRRecoveryDestination destination(folder.Path());
        ASSERT_EQ(destination.MakeTopFolder("Recovered"), "Recovered");
        struct stat info {};
        ASSERT_EQ(lstat(folder.File("Recovered").c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
    }
}

}  // namespace
