#include "CLogAttachments.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "TestFolder.h"

using namespace xlo;

namespace {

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

}  // namespace
