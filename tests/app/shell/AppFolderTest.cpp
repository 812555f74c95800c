// The application's own folders beside the executable (log, tmp): made
// private and kept by their maker, and whatever another user could have
// placed or changed at their names set aside for a fresh folder.
#include "AppFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Core/UniqueFd.h"
#include "ScopedEnv.h"
#include "ScopedUserRights.h"
#include "TestFolder.h"

namespace {

struct stat Lstat(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
}

bool SameFile(int fd, const std::string& path)
{
    struct stat open {};
    struct stat named {};
    return fstat(fd, &open) == 0 && lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

size_t Lines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

class AppFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_parent.Reset(open(m_folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_GE(m_parent.Get(), 0);
    }

    // Opens "log" in the test's folder; what went to standard error goes to shown.
    BaseCore::CUniqueFd OpenLog(std::string* shown = nullptr)
    {
        testing::internal::CaptureStderr();
        BaseCore::CUniqueFd folder(OpenAppFolder(m_parent.Get(), "log", Log()));
        const std::string text = testing::internal::GetCapturedStderr();
        if (shown != nullptr) *shown = text;
        return folder;
    }

    std::string Log() const { return m_folder.File("log"); }

    // The fresh folder: at the name, private, the running user's, empty.
    void ExpectFreshFolder(const BaseCore::CUniqueFd& folder)
    {
        ASSERT_GE(folder.Get(), 0);
        EXPECT_TRUE(SameFile(folder.Get(), Log())) << "the descriptor is the folder at the name";
        const struct stat info = Lstat(Log());
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        EXPECT_EQ(info.st_uid, geteuid());
        EXPECT_EQ(AppFolderRefusal(folder.Get()), "");
        const int flags = fcntl(folder.Get(), F_GETFD);
        EXPECT_NE(flags & FD_CLOEXEC, 0) << "no program started later inherits it";
    }

    CTestFolder m_folder;
    BaseCore::CUniqueFd m_parent;
};

TEST_F(AppFolderTest, AMissingFolderIsMadePrivateAndOpenedAgainLater)
{
    std::string shown;
    BaseCore::CUniqueFd first = OpenLog(&shown);
    ExpectFreshFolder(first);
    EXPECT_EQ(shown, "") << "nothing to report";
    BaseCore::CUniqueFd again = OpenLog(&shown);
    ASSERT_GE(again.Get(), 0);
    EXPECT_TRUE(SameFile(again.Get(), Log())) << "the same folder";
    EXPECT_EQ(shown, "");
    EXPECT_EQ(m_folder.Entries(), std::vector<std::string>{"log"});
}

TEST_F(AppFolderTest, AFolderOfTheRunningUserThatNobodyElseMayWriteIsKeptWithWhatItHolds)
{
    for (mode_t mode : {0700, 0755, 0500}) {
        SCOPED_TRACE(mode);
        m_folder.MakeFolder("log");
        m_folder.Write("log/old.log", "kept");
        ASSERT_EQ(chmod(Log().c_str(), mode), 0);
        std::string shown;
        BaseCore::CUniqueFd folder = OpenLog(&shown);
        ASSERT_GE(folder.Get(), 0);
        EXPECT_EQ(Lstat(Log()).st_mode & 07777, mode) << "its mode stays";
        EXPECT_EQ(shown, "");
        EXPECT_EQ(m_folder.Entries(), std::vector<std::string>{"log"});
        ASSERT_EQ(chmod(Log().c_str(), 0700), 0);
        EXPECT_EQ(access(m_folder.File("log/old.log").c_str(), F_OK), 0);
        ASSERT_EQ(unlink(m_folder.File("log/old.log").c_str()), 0);
        ASSERT_EQ(rmdir(Log().c_str()), 0);
    }
}

// A folder its group or others may write lets them plant links in it for the
// logs to come: it is set aside whole, and a fresh one made.
TEST_F(AppFolderTest, AFolderThatItsGroupOrOthersMayWriteIsSetAside)
{
    for (mode_t mode : {0770, 0757, 0777, 01777}) {
        SCOPED_TRACE(mode);
        CTestFolder place;
        m_parent.Reset(open(place.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const std::string log = place.MakeFolder("log");
        place.Write("log/old.log", "kept aside");
        ASSERT_EQ(chmod(log.c_str(), mode), 0);
        testing::internal::CaptureStderr();
        BaseCore::CUniqueFd folder(OpenAppFolder(m_parent.Get(), "log", log));
        const std::string shown = testing::internal::GetCapturedStderr();
        ASSERT_GE(folder.Get(), 0);
        EXPECT_TRUE(SameFile(folder.Get(), log));
        EXPECT_EQ(Lstat(log).st_mode & 07777, 0700u) << "a fresh folder";
        EXPECT_EQ(access((log + "/old.log").c_str(), F_OK), -1) << "nothing of the old one in it";
        EXPECT_EQ(Lstat(log + ".untrusted").st_mode & 07777, mode) << "the old one is only renamed";
        EXPECT_EQ(access((log + ".untrusted/old.log").c_str(), F_OK), 0);
        EXPECT_EQ(Lines(shown), 1u) << shown;
        EXPECT_NE(shown.find(log + " may be written by its group or others"), std::string::npos) << shown;
        EXPECT_NE(shown.find(log + ".untrusted"), std::string::npos) << shown;
    }
}

// Today's code handed the folder of an existing install to the user who
// started the program; run as root, such a folder is someone else's.
TEST_F(AppFolderTest, AFolderOfAnotherUserIsSetAsideAndAFreshOneMade)
{
    if (geteuid() != 0) GTEST_SKIP() << "a folder of another user needs root to make";
    m_folder.MakeFolder("log");
    m_folder.Write("log/tolvarec_Recovery-[2020-01-01 00-00-00].log", "old");
    ASSERT_EQ(chmod(Log().c_str(), 0755), 0);
    ASSERT_EQ(chown(Log().c_str(), CScopedUserRights::NobodyId(), CScopedUserRights::NobodyGroup()), 0);
    std::string shown;
    BaseCore::CUniqueFd folder = OpenLog(&shown);
    ExpectFreshFolder(folder);
    EXPECT_EQ(Lstat(Log() + ".untrusted").st_uid, CScopedUserRights::NobodyId());
    EXPECT_EQ(Lines(shown), 1u) << shown;
    EXPECT_NE(shown.find(Log() + " belongs to uid " + std::to_string(CScopedUserRights::NobodyId())), std::string::npos)
        << shown;
}

TEST_F(AppFolderTest, ALinkOrAFileAtTheNameIsSetAsideAndNothingBehindALinkIsTouched)
{
    CTestFolder victim;
    victim.Write("secret", "root's");
    ASSERT_EQ(symlink(victim.Path().c_str(), Log().c_str()), 0);
    std::string shown;
    BaseCore::CUniqueFd folder = OpenLog(&shown);
    ExpectFreshFolder(folder);
    EXPECT_TRUE(S_ISLNK(Lstat(Log() + ".untrusted").st_mode)) << "the link itself is renamed";
    EXPECT_EQ(victim.Entries(), std::vector<std::string>{"secret"});
    EXPECT_NE(shown.find(Log() + " is a link"), std::string::npos) << shown;

    folder.Reset(-1);
    ASSERT_EQ(rmdir(Log().c_str()), 0);
    m_folder.Write("log", "a file");
    folder = OpenLog(&shown);
    ExpectFreshFolder(folder);
    EXPECT_TRUE(S_ISREG(Lstat(Log() + ".untrusted.2").st_mode)) << "the next free name";
    EXPECT_NE(shown.find(Log() + " is no folder: set aside as " + Log() + ".untrusted.2"), std::string::npos) << shown;
}

// The program run as root for an ordinary user (pkexec, sudo) keeps the
// folders it makes: a folder given to that user lets them plant links.
TEST_F(AppFolderTest, AFolderMadeWhileAUserInvokedTheProgramStaysTheMakers)
{
    CScopedEnv env;
    const std::string nobody = std::to_string(CScopedUserRights::NobodyId());
    env.Set("PKEXEC_UID", nobody.c_str());
    env.Set("SUDO_UID", nobody.c_str());
    env.Set("SUDO_GID", nobody.c_str());
    BaseCore::CUniqueFd folder = OpenLog();
    ExpectFreshFolder(folder);
}

TEST_F(AppFolderTest, ANameOfMoreThanOneComponentOrNoParentIsRefused)
{
    for (const char* name : {"", ".", "..", "log/old", "/log"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(OpenAppFolder(m_parent.Get(), name, name), -1);
    }
    EXPECT_EQ(OpenAppFolder(-1, "log", "log"), -1);
    EXPECT_TRUE(m_folder.Entries().empty());
}

}  // namespace
