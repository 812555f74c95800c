#include "AppFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestFolder.h"

namespace {

uid_t OwnerOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_uid;
}

TEST(AppFolder, CreatesEveryMissingParent)
{
    CTestFolder folder;
    std::string path = folder.File("app/bin/log/");
    EXPECT_TRUE(MakeAppFolder(path, std::nullopt));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_TRUE(MakeAppFolder(path, std::nullopt)) << "an existing folder is accepted";
}

TEST(AppFolder, FileInTheWayFails)
{
    CTestFolder folder;
    folder.Write("log", "not a folder");
    EXPECT_FALSE(MakeAppFolder(folder.File("log/"), std::nullopt));
    EXPECT_FALSE(MakeAppFolder(folder.File("log/old"), std::nullopt));
    EXPECT_FALSE(MakeAppFolder("", std::nullopt));
}

TEST(AppFolder, FoldersMadeForTheInvokingUserBelongToThem)
{
    if (geteuid() != 0) GTEST_SKIP() << "handing folders over needs root";
    CTestFolder folder;
    const BaseCore::tagInvokingUser user{65534, 65534};
    ASSERT_TRUE(MakeAppFolder(folder.File("app/log/"), user));
    EXPECT_EQ(OwnerOf(folder.File("app")), user.uid);
    EXPECT_EQ(OwnerOf(folder.File("app/log")), user.uid);
    EXPECT_EQ(OwnerOf(folder.Path()), 0u) << "a folder that existed keeps its owner";
}

}  // namespace
