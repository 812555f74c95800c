// Run as root for a user, a recovery makes and opens every folder and file
// of its destination with that user's own rights: what it makes is theirs,
// group included (never root's, never a group read from a malformed
// SUDO_GID), and a link in the path leads nowhere the user may not write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "NobodyHome.h"
#include "ProductAdapter/CDRRecoveryDestination.h"
#include "ScopedEnv.h"

namespace {

using NORV::CDRRecoveryDestination;
using NORV::CDRUniqueFd;

TEST(CDRRecoveryDestinationOwnerTest, MadeFoldersGoToTheInvokingUserAndTheirOwnGroup)
{
    if (geteuid() != 0) GTEST_SKIP() << "only a process run as root acts for another user";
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
        CNobodyHome nobody;
        ASSERT_TRUE(nobody.Made());
        CScopedEnv env;
        env.Set("SUDO_GID", c.sudoGid);
        CDRRecoveryDestination destination(nobody.Home());
        ASSERT_EQ(destination.MakeTopFolder("Recovered"), "Recovered");
        struct stat info {};
        ASSERT_EQ(lstat((nobody.Home() + "/Recovered").c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
    }
}

TEST(CDRRecoveryDestinationOwnerTest, ALinkInThePathLeadsOnlyWhereTheUserMayWrite)
{
    if (geteuid() != 0) GTEST_SKIP() << "only a process run as root acts for another user";
    struct Case {
        const char* why;
        std::string (CNobodyHome::*target)() const;
        bool reached;
        bool made;
    };
    const Case kCases[] = {
        {"a folder of root's the user may not enter", &CNobodyHome::RootOnly, false, false},
        {"a folder of root's the user may enter but not write", &CNobodyHome::RootShared, true, false},
        {"a folder of the user's own", &CNobodyHome::Home, true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CNobodyHome nobody;
        ASSERT_TRUE(nobody.Made());
        const std::string link = nobody.LinkInHome("Recovered", (nobody.*c.target)());
        CDRRecoveryDestination destination(link + "/2024-01-02 03.04.05/");
        EXPECT_EQ(destination.Reached(), c.reached);
        EXPECT_EQ(destination.MakeMissing(), c.made);
        std::string created;
        const CDRUniqueFd root = destination.OpenFolder("");
        const CDRUniqueFd file =
            root.Valid() ? destination.CreateFile(root.Get(), "", "a.bin", created) : CDRUniqueFd();
        EXPECT_EQ(file.Valid(), c.made);
        EXPECT_TRUE(CNobodyHome::Empty(nobody.RootOnly()));
        EXPECT_TRUE(CNobodyHome::Empty(nobody.RootShared()));
        if (!c.made) continue;
        EXPECT_EQ(CNobodyHome::Owner(nobody.Home() + "/2024-01-02 03.04.05"), 65534u);
        EXPECT_EQ(CNobodyHome::Owner(nobody.Home() + "/2024-01-02 03.04.05/a.bin"), 65534u);
    }
}

}  // namespace
