// Run as root for a user, a recovery makes and opens every folder and file
// of its destination with that user's own rights: what it makes is theirs,
// group included (never root's, never a group read from a malformed
// SUDO_GID), and a link in the path leads nowhere the user may not write.
// What it recovers is reached by no other user, even in a folder all share.
// Root logged in itself makes what lies in a user's folder with that user's
// rights, and follows no link another user planted in a folder, whatever
// rights it walks with.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "NobodyHome.h"
#include "OnlookerOpens.h"
#include "ProductAdapter/CDRRecoveryDestination.h"
#include "ProductAdapter/DRDestinationChanges.h"
#include "ScopedDestinationChanges.h"
#include "ScopedEnv.h"
#include "ScopedUserRights.h"

namespace {

using NORV::CDRRecoveryDestination;
using NORV::CDRUniqueFd;

constexpr char kDated[] = "2024-01-02 03.04.05";

// What a recovery into the chosen folder gets: its nearest folder opened, its
// dated folder made, a file made and named there.
struct tagRecoveryRun {
    bool reached;
    bool made;
    bool file;
};

tagRecoveryRun RecoverInto(const std::string& chosen)
{
    CDRRecoveryDestination destination(chosen + "/" + kDated + "/");
    tagRecoveryRun run{destination.Reached(), destination.MakeMissing(), false};
    std::string part;
    std::string named;
    const CDRUniqueFd root = destination.OpenFolder("");
    run.file = root.Valid() && destination.CreatePart(root.Get(), part).Valid() &&
               destination.NamePart(root.Get(), "", part, "a.bin", named);
    return run;
}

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
        const tagRecoveryRun run = RecoverInto(nobody.LinkInHome("Recovered", (nobody.*c.target)()));
        EXPECT_EQ(run.reached, c.reached);
        EXPECT_EQ(run.made, c.made);
        EXPECT_EQ(run.file, c.made);
        EXPECT_TRUE(CNobodyHome::Empty(nobody.RootOnly()));
        EXPECT_TRUE(CNobodyHome::Empty(nobody.RootShared()));
        if (!c.made) continue;
        EXPECT_EQ(CNobodyHome::Owner(nobody.Home() + "/" + kDated), 65534u);
        EXPECT_EQ(CNobodyHome::Owner(nobody.Home() + "/" + kDated + "/a.bin"), 65534u);
    }
}

// A link in folder to target, owned by owner; its path.
std::string LinkOf(uid_t owner, const std::string& folder, const std::string& target)
{
    const std::string link = folder + "/Recovered";
    if (symlink(target.c_str(), link.c_str()) != 0 || lchown(link.c_str(), owner, owner) != 0) return std::string();
    return link;
}

// A user id no account has: a third user beside root and nobody.
constexpr uid_t kThirdUser = 4243;

// In the user's home, a sticky, world-writable folder of the user's, as
// /tmp is root's, holding a link of owner's to a private folder of the
// user's; the link's path.
std::string StickyLinkToPrivate(const CNobodyHome& nobody, uid_t owner)
{
    const std::string shared = nobody.Home() + "/shared";
    const std::string mine = nobody.Home() + "/private";
    if (mkdir(shared.c_str(), 01777) != 0 || chmod(shared.c_str(), 01777) != 0 || mkdir(mine.c_str(), 0700) != 0 ||
        !CScopedUserRights::HandOver(shared) || !CScopedUserRights::HandOver(mine))
        return std::string();
    return LinkOf(owner, shared, mine);
}

// The user's home as a folder root gave the user: theirs, root's group, 0770.
std::string HomeWithRootsGroup(const CNobodyHome& nobody)
{
    const bool given =
        chown(nobody.Home().c_str(), CScopedUserRights::NobodyId(), 0) == 0 && chmod(nobody.Home().c_str(), 0770) == 0;
    return given ? nobody.Home() : std::string();
}

gid_t GroupOf(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_gid : static_cast<gid_t>(-1);
}

TEST(CDRRecoveryDestinationOwnerTest, RootLoggedInItselfWritesInAUsersFolderAsThatUser)
{
    if (geteuid() != 0) GTEST_SKIP() << "only a process run as root acts for another user";
    const uid_t nobodyId = CScopedUserRights::NobodyId();
    struct Case {
        const char* why;
        std::string (*path)(const CNobodyHome&);
        bool made;
        uid_t owner;
    };
    const Case kCases[] = {
        {"the user's own folder", [](const CNobodyHome& n) { return n.Home(); }, true, nobodyId},
        {"a link of the user's in their folder to a folder of root's",
         [](const CNobodyHome& n) { return n.LinkInHome("Recovered", n.RootOnly()); }, false, 0},
        {"a link of the user's in a folder of root's",
         [](const CNobodyHome& n) { return LinkOf(CScopedUserRights::NobodyId(), n.RootShared(), n.RootOnly()); },
         false, 0},
        {"a link of root's in a folder of root's",
         [](const CNobodyHome& n) { return LinkOf(0, n.RootShared(), n.RootOnly()); }, true, 0},
        {"a third user's link in the user's sticky folder, followed as the user, to the user's private folder",
         [](const CNobodyHome& n) { return StickyLinkToPrivate(n, kThirdUser); }, false, 0},
        {"the user's own link in their sticky folder",
         [](const CNobodyHome& n) { return StickyLinkToPrivate(n, CScopedUserRights::NobodyId()); }, true, nobodyId},
        {"the user's folder with root's group", &HomeWithRootsGroup, true, nobodyId},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CNobodyHome nobody;
        ASSERT_TRUE(nobody.Made());
        CScopedEnv env;
        env.Set("SUDO_UID", nullptr);
        const std::string chosen = c.path(nobody);
        ASSERT_FALSE(chosen.empty());
        const tagRecoveryRun run = RecoverInto(chosen);
        EXPECT_EQ(run.reached, c.made);
        EXPECT_EQ(run.made, c.made);
        EXPECT_EQ(run.file, c.made);
        if (!c.made) {
            EXPECT_TRUE(CNobodyHome::Empty(nobody.RootOnly()));
            const std::string mine = nobody.Home() + "/private";
            EXPECT_TRUE(access(mine.c_str(), F_OK) != 0 || CNobodyHome::Empty(mine));
        }
        if (!c.made || !run.file) continue;
        // What a user's rights make takes the user's own group, never the folder's.
        const gid_t group = c.owner == 0 ? 0 : CScopedUserRights::NobodyGroup();
        for (const std::string& made : {chosen + "/" + kDated, chosen + "/" + kDated + "/a.bin"}) {
            SCOPED_TRACE(made);
            EXPECT_EQ(CNobodyHome::Owner(made), c.owner);
            EXPECT_EQ(GroupOf(made), group);
        }
    }
    SCOPED_TRACE("the chosen folder itself the user's");
    CNobodyHome nobody;
    ASSERT_TRUE(nobody.Made());
    CScopedEnv env;
    env.Set("SUDO_UID", nullptr);
    CDRRecoveryDestination destination(nobody.Home());
    ASSERT_EQ(destination.MakeTopFolder("Recovered"), "Recovered");
    EXPECT_EQ(CNobodyHome::Owner(nobody.Home() + "/Recovered"), nobodyId);
}

TEST(CDRRecoveryDestinationOwnerTest, NoOtherUserReachesWhatARecoveryMadeInASharedFolder)
{
    if (geteuid() != 0) GTEST_SKIP() << "only a process run as root can look as another user";
    struct Case {
        const char* why;
        const char* sudoUid;
        uid_t owner;
    };
    const std::string nobodyText = std::to_string(CScopedUserRights::NobodyId());
    // clang-format off
    const Case kCases[] = {
        {"root logged in itself", nullptr, 0},
        {"a user through sudo", nobodyText.c_str(), CScopedUserRights::NobodyId()},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CNobodyHome nobody;
        ASSERT_TRUE(nobody.Made());
        CScopedEnv env;
        env.Set("SUDO_UID", c.sudoUid);
        // As /tmp: anyone may make a folder there.
        const std::string shared = nobody.RootShared() + "/tmp";
        ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
        ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
        CDRRecoveryDestination destination(shared + "/" + kDated + "/", NORV::eLastFolder::kOwn);
        ASSERT_TRUE(destination.MakeMissing());
        const CDRUniqueFd root = destination.OpenFolder("");
        std::string part;
        std::string named;
        ASSERT_TRUE(root.Valid() && destination.CreatePart(root.Get(), part).Valid() &&
                    destination.NamePart(root.Get(), "", part, "a.bin", named));
        const std::string dated = destination.Root();
        EXPECT_EQ(CNobodyHome::Owner(dated), c.owner);
        // The shared folder itself is open to the onlooker: only what the
        // recovery made is closed.
        EXPECT_EQ(OpenedByOnlooker({shared, dated, dated + named}), 1);
    }
}

// The name of another user's folder, made beside where the recovery makes its own.
constexpr char kTheirs[] = "theirs";

// Another user's folder put in place of the dated folder the recovery has
// just made, before it opens it: its own moved away, theirs moved to its
// name, as anyone may do in a folder everyone may write.
int MakeThenSwap(int folderFd, const char* name, mode_t mode)
{
    const int made = mkdirat(folderFd, name, mode);
    if (made == 0 && std::string(name) == kDated) {
        const std::string moved = std::string(name) + ".moved";
        if (renameat(folderFd, name, folderFd, moved.c_str()) == 0) renameat(folderFd, kTheirs, folderFd, name);
    }
    return made;
}

// In a shared folder without the sticky bit, anyone may move a folder away
// and put their own at its name between its making and its opening: the
// recovery opens the folder at the name, finds it no longer its own and
// writes nothing there.
TEST(CDRRecoveryDestinationOwnerTest, ADatedFolderSwappedForAnotherUsersBeforeItOpensIsRefused)
{
    if (geteuid() != 0) GTEST_SKIP() << "only a process run as root can make another user's folder";
    const std::string nobodyText = std::to_string(CScopedUserRights::NobodyId());
    struct Case {
        const char* why;
        const char* sudoUid;
    };
    // clang-format off
    const Case kCases[] = {
        {"root logged in itself", nullptr},
        {"a user through sudo", nobodyText.c_str()},
    };
    // clang-format on
    NORV::tagDestinationChanges swapping;
    swapping.makeFolder = &MakeThenSwap;
    const CScopedDestinationChanges installed(swapping);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CNobodyHome nobody;
        ASSERT_TRUE(nobody.Made());
        CScopedEnv env;
        env.Set("SUDO_UID", c.sudoUid);
        const std::string shared = nobody.RootShared() + "/shared";
        const std::string theirs = shared + "/" + kTheirs;
        ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
        ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
        ASSERT_EQ(mkdir(theirs.c_str(), 0777), 0);
        ASSERT_EQ(chown(theirs.c_str(), kThirdUser, kThirdUser), 0);
        CDRRecoveryDestination destination(shared + "/" + kDated + "/", NORV::eLastFolder::kOwn);
        EXPECT_FALSE(destination.MakeMissing()) << "the swapped folder was taken";
        EXPECT_FALSE(destination.OpenFolder("").Valid());
        ASSERT_EQ(CNobodyHome::Owner(shared + "/" + kDated), kThirdUser) << "no folder was swapped in";
        EXPECT_TRUE(CNobodyHome::Empty(shared + "/" + kDated));
    }
}

}  // namespace
