// Files made on a user's behalf by a process run as root: the calling thread
// takes the user's rights, groups included, holds none of root's other
// capabilities, and gives them back when the scope ends, whatever way it
// ends; other threads stay root meanwhile.
#include "Core/FileRightsScope.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <future>
#include <stdexcept>
#include <string>

#include "ScopedEnv.h"
#include "TestFolder.h"

namespace {

using BaseCore::CFileRightsScope;
using BaseCore::tagFileRights;

// "nobody" and its own group "nogroup" on Debian; 4242 is a group nobody is in.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
constexpr gid_t kOtherGroup = 4242;

// A folder below the test folder, of root's and the group given.
std::string RootFolder(const CTestFolder& base, const char* name, mode_t mode, gid_t group)
{
    // chmod follows mkdir because the umask can strip bits from mkdir's mode, such as group write
    // in 0770.
    const std::string path = base.File(name);
    EXPECT_EQ(mkdir(path.c_str(), mode), 0);
    EXPECT_EQ(chown(path.c_str(), 0, group), 0);
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return path;
}

// Creates a new file in the folder; errno when it cannot.
int Create(const std::string& folder, const char* name)
{
    // O_EXCL makes a file that already exists count as a failure, so each call must really create
    // one. The result is 0 or errno, matching Case::error.
    const int fd = open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    close(fd);
    return 0;
}

// The calling thread's effective capabilities, both words of them.
std::uint64_t EffectiveCapabilities()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    BaseCore::ThreadCapabilitySets sets{};
    // A failed read returns all ones, so it cannot pass for an empty set.
    if (syscall(SYS_capget, &header, sets.data()) != 0) return ~0ull;
    return sets[0].effective | (static_cast<std::uint64_t>(sets[1].effective) << 32);
}

uid_t Owner(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_uid : static_cast<uid_t>(-1);
}

class FileRightsScopeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0) GTEST_SKIP() << "only root takes another user's rights";
        // nobody needs search permission on the base folder to reach the folders below it.
        ASSERT_EQ(chmod(m_base.Path().c_str(), 0755), 0);
    }
    CTestFolder m_base;
};

TEST_F(FileRightsScopeTest, TheThreadWritesWhereTheUserMay)
{
    const std::string rootOnly = RootFolder(m_base, "root-only", 0755, 0);
    const std::string open = RootFolder(m_base, "open", 01777, 0);
    const std::string group = RootFolder(m_base, "group", 0770, kOtherGroup);
    const tagFileRights nobody{kNobody, kNogroup, {kNogroup}};
    const tagFileRights inGroup{kNobody, kNogroup, {kNogroup, kOtherGroup}};
    struct Case {
        const char* why;
        std::optional<tagFileRights> rights;
        std::string folder;
        int error;
        uid_t owner;
    };
    // With no rights the scope keeps root, and files are owned by uid 0. The errors are from the
    // creating thread's own rights.
    const Case kCases[] = {
        {"root without an invoking user is itself", std::nullopt, rootOnly, 0, 0},
        {"the user may not write into root's folder", nobody, rootOnly, EACCES, 0},
        {"what the user makes is theirs", nobody, open, 0, kNobody},
        {"a group the user is not in opens nothing", nobody, group, EACCES, 0},
        {"a supplementary group of the user opens its folder", inGroup, group, 0, kNobody},
    };
    const std::uint64_t rootCapabilities = EffectiveCapabilities();
    // Root must hold some capability, or the checks that they vanish and return would prove
    // nothing.
    ASSERT_NE(rootCapabilities, 0u);
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // Each case needs its own name, since Create refuses a file that already exists.
        const std::string name = "file" + std::to_string(n++);
        {
            CFileRightsScope scope(c.rights);
            ASSERT_TRUE(scope.Held());
            EXPECT_EQ(Create(c.folder, name.c_str()), c.error);
            EXPECT_EQ(EffectiveCapabilities(), c.rights ? 0u : rootCapabilities)
                << "a user's rights hold none of root's other powers";
        }
        EXPECT_EQ(EffectiveCapabilities(), rootCapabilities) << "root's own again";
        if (c.error == 0) {
            EXPECT_EQ(Owner(c.folder + "/" + name), c.owner);
        }
        // After each scope, root can write into its own folder again.
        EXPECT_EQ(Create(rootOnly, ("after-" + name).c_str()), 0) << "root again once the scope ended";
    }
}

TEST_F(FileRightsScopeTest, OtherThreadsStayRootAndAThrowRestoresRoot)
{
    const std::string rootOnly = RootFolder(m_base, "root-only", 0755, 0);
    // getgroups with a size of 0 returns only the number of supplementary groups.
    const int groupsBefore = getgroups(0, nullptr);
    const std::uint64_t rootCapabilities = EffectiveCapabilities();
    // Started before the scope: a thread started inside it would inherit its rights.
    std::promise<void> go;
    // The other thread waits for go, so its check runs while this thread holds the scope.
    std::future<int> other = std::async(std::launch::async, [&rootOnly, started = go.get_future()]() mutable {
        started.wait();
        const std::uint64_t capabilities = EffectiveCapabilities();
        // -1 marks a thread that lost its capabilities, and it differs from any errno.
        return capabilities == 0 ? -1 : Create(rootOnly, "other-thread");
    });
    try {
        CFileRightsScope scope(tagFileRights{kNobody, kNogroup, {kNogroup, kOtherGroup}});
        ASSERT_TRUE(scope.Held());
        EXPECT_EQ(Create(rootOnly, "mine"), EACCES);
        EXPECT_EQ(EffectiveCapabilities(), 0u);
        go.set_value();
        // get() waits for the other thread's result before the throw leaves the scope.
        EXPECT_EQ(other.get(), 0);
        throw std::runtime_error("a failure inside the scope");
    } catch (const std::runtime_error&) {
    }
    // -1 is not a valid id, so setfsuid and setfsgid change nothing and return the current ids,
    // which must be root's 0 again.
    EXPECT_EQ(setfsuid(static_cast<uid_t>(-1)), 0);
    EXPECT_EQ(setfsgid(static_cast<gid_t>(-1)), 0);
    EXPECT_EQ(getgroups(0, nullptr), groupsBefore);
    EXPECT_EQ(EffectiveCapabilities(), rootCapabilities);
    EXPECT_EQ(Create(rootOnly, "after"), 0);
}

TEST(InvokingUserFileRights, TheInvokingUserWithTheirGroups)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root has an invoking user";
    CScopedEnv env;
    // With PKEXEC_UID and SUDO_UID both unset, there is no invoking user and the result is empty.
    env.Set("PKEXEC_UID", nullptr);
    env.Set("SUDO_UID", nullptr);
    EXPECT_FALSE(BaseCore::InvokingUserFileRights()) << "root logged in itself";
    // SUDO_UID alone names the user; the group and the supplementary groups come from that user's
    // entry.
    env.Set("SUDO_UID", "65534");
    const std::optional<tagFileRights> rights = BaseCore::InvokingUserFileRights();
    ASSERT_TRUE(rights);
    EXPECT_EQ(rights->uid, kNobody);
    EXPECT_EQ(rights->gid, kNogroup);
    EXPECT_EQ(rights->groups, std::vector<gid_t>{kNogroup});
}

}  // namespace
