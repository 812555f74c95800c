#include "CLogAttachments.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "../config/ConfigFixture.h"
#include "TestFolder.h"

using namespace xlo;

namespace {

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The work folder a child process made below temp, after the child has ended.
std::string WorkFolderOfEndedChild(const std::string& temp, bool leaveArchive)
{
    int channel[2];
    if (pipe(channel) != 0) return std::string();
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        setenv("TMPDIR", temp.c_str(), 1);
        const std::string folder = CLogAttachments::WorkFolder();
        if (leaveArchive) {
            if (FILE* file = std::fopen((folder + "waiting.zip").c_str(), "wb")) std::fclose(file);
        }
        (void)!write(channel[1], folder.data(), folder.size());
        close(channel[1]);
        std::exit(0);  // an ordinary end: static objects are destroyed
    }
    close(channel[1]);
    std::string folder;
    char block[256];
    ssize_t got;
    while ((got = read(channel[0], block, sizeof(block))) > 0) folder.append(block, static_cast<size_t>(got));
    close(channel[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::string();
    }
    return folder;
}

// The folder is the process's own temporary folder: it goes when the process
// ends, but never with an archive the sender has not sent and removed yet.
TEST(CLogAttachmentsTest, TheWorkFolderGoesWithTheProcessUnlessAnArchiveWaits)
{
    struct Case {
        const char* why;
        bool archiveWaits;
    };
    const Case cases[] = {
        {"the sender removed every archive", false},
        {"an archive still waits for the sender", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CTestFolder temp;
        const std::string folder = WorkFolderOfEndedChild(temp.Path(), c.archiveWaits);
        ASSERT_FALSE(folder.empty());
        EXPECT_EQ(IsFolder(folder), c.archiveWaits);
    }
}

// Archives wait there for the sender: no other user may read or replace them.
// Made in a child, as the folder is made once per process: this process's
// own must not lie in a folder the test removes.
TEST(CLogAttachmentsTest, TheWorkFolderIsPrivate)
{
    CTestFolder temp;
    const std::string folder = WorkFolderOfEndedChild(temp.Path(), true);
    ASSERT_EQ(folder.rfind(temp.Path() + "/", 0), 0u) << folder;
    struct stat info {};
    ASSERT_EQ(lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, geteuid());
}

// A link named like a log file would pack whatever it points to, root's own
// files included when the program runs as root.
TEST(CLogAttachmentsTest, LinksAreNeverPacked)
{
    CTestFolder folder;
    CTestConfig config;
    const std::string secret = folder.Write("secret.txt", "root only");
    const std::string link = folder.File("secret.log");
    ASSERT_EQ(symlink(secret.c_str(), link.c_str()), 0);
    EXPECT_FALSE(CLogAttachments::Pack({link}, config.config)) << "nothing but a link: no archive";

    const std::optional<tagLogArchive> archive =
        CLogAttachments::Pack({link, folder.Write("scan.log", "scan failed")}, config.config);
    ASSERT_TRUE(archive);
    const std::string listing = ReadWhole(archive->path);
    EXPECT_NE(listing.find("scan.log"), std::string::npos);
    EXPECT_EQ(listing.find("secret.log"), std::string::npos) << "the link's name is not in the archive";
    unlink(archive->path.c_str());
}

}  // namespace
