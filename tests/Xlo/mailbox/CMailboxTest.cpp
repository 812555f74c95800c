// The mailbox: the file the writer makes, the hand-over between writer and
// reader, the size limits, and the headers a reader must refuse.
#include "CFFMServer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "CFFMClient.h"
#include "TestFolder.h"

namespace {

using namespace xlo;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The reader gets an open file, as the sender program inherits it.
int OpenToRead(const std::string& path) { return open(path.c_str(), O_RDWR | O_CLOEXEC); }

TEST(CMailboxTest, NewMailboxIsAPrivateFileWithItsHeaderAndGoesWithItsWriter)
{
    std::string path;
    {
        CFFMServer server;
        char buffer[CFFMServer::kPathBufferBytes];
        ASSERT_TRUE(server.Create("ignored", buffer, 0));
        path = buffer;
        EXPECT_EQ(path, server.GetPath());
        EXPECT_EQ(path.substr(path.size() - 6), ".share");
        EXPECT_NE(path.find("/tmpf"), std::string::npos);
        struct stat info {};
        ASSERT_EQ(lstat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        EXPECT_EQ(info.st_size, 69632);
        EXPECT_EQ(ReadFile(path).substr(0, 4), std::string("\xFF\xDB\x11\x12", 4));
        EXPECT_TRUE(server.IsWritable());
    }
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "removed after use";
}

// A program ended by SIGTERM, or by SIGHUP when sudo's terminal closes, runs
// no destructor: its mailbox must not stay in the temporary folder.
TEST(CMailboxTest, AProgramEndedBySignalLeavesNoMailbox)
{
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        int ends[2] = {-1, -1};
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CFFMServer server;
            char buffer[CFFMServer::kPathBufferBytes] = {};
            if (server.Create("ignored", buffer, 0) && write(ends[1], buffer, strlen(buffer)) < 0) _exit(1);
            close(ends[1]);
            for (;;) pause();
        }
        close(ends[1]);
        // Told once the mailbox is made (or the pipe closes without it).
        std::string path(CFFMServer::kPathBufferBytes, '\0');
        const ssize_t got = read(ends[0], &path[0], path.size());
        close(ends[0]);
        path.resize(got > 0 ? static_cast<size_t>(got) : 0);
        EXPECT_EQ(access(path.c_str(), F_OK), 0) << "the mailbox is made";
        ASSERT_EQ(kill(child, signal), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "the signal still ends the program";
        EXPECT_NE(access(path.c_str(), F_OK), 0) << path << " stays";
        if (!path.empty()) unlink(path.c_str());
    }
}

TEST(CMailboxTest, MessagesAreHandedOverOneAtATime)
{
    CFFMServer server;
    char path[CFFMServer::kPathBufferBytes];
    ASSERT_TRUE(server.Create("", path, 65536));
    CFFMClient client;
    ASSERT_TRUE(client.Open(OpenToRead(path), 65536));
    std::vector<uint8_t> taken;
    EXPECT_EQ(client.Take(taken), eMailboxTake::NothingWaiting);

    ASSERT_TRUE(server.Write("first", 5));
    EXPECT_FALSE(server.IsWritable());
    ASSERT_EQ(client.Take(taken), eMailboxTake::Taken);
    EXPECT_EQ(std::string(taken.begin(), taken.end()), "first");
    EXPECT_TRUE(server.IsWritable());
    EXPECT_EQ(client.Take(taken), eMailboxTake::NothingWaiting);
}

TEST(CMailboxTest, WriteLimits)
{
    CFFMServer server;
    char path[CFFMServer::kPathBufferBytes];
    ASSERT_TRUE(server.Create("", path, 0));
    const std::vector<uint8_t> largest(65504, 0x5A);
    const std::vector<uint8_t> tooLong(65505, 0x5A);
    EXPECT_FALSE(server.Write(tooLong.data(), tooLong.size()));
    EXPECT_FALSE(server.Write(nullptr, 4));
    EXPECT_FALSE(server.Write("x", 0));
    EXPECT_TRUE(server.IsWritable()) << "refused writes change nothing";
    EXPECT_TRUE(server.Write(largest.data(), largest.size()));
    CFFMClient client;
    ASSERT_TRUE(client.Open(OpenToRead(path), 0));
    std::vector<uint8_t> taken;
    ASSERT_EQ(client.Take(taken), eMailboxTake::Taken);
    EXPECT_EQ(taken, largest);
}

// A header as another process could leave it; aligned like a mapping.
struct alignas(8) tagRawMailbox {
    uint8_t bytes[256] = {};
    void Put32(size_t offset, uint32_t value)
    {
        for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
};

TEST(CMailboxTest, ReaderRefusesHeadersItCannotTrust)
{
    struct Case {
        const char* why;
        uint32_t magic;
        uint32_t length;
        eMailboxTake expected;
    };
    const Case cases[] = {
        {"a good message", CMailboxHeader::kMagic, 3, eMailboxTake::Taken},
        {"the largest message the mapping holds", CMailboxHeader::kMagic, 224, eMailboxTake::Taken},
        {"a length past the mapping", CMailboxHeader::kMagic, 225, eMailboxTake::BadLength},
        {"a length that would wrap", CMailboxHeader::kMagic, 0xFFFFFFF0u, eMailboxTake::BadLength},
        {"not our magic", 0x12345678, 3, eMailboxTake::BadMagic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        tagRawMailbox raw;
        raw.Put32(0, c.magic);
        raw.Put32(12, 1);  // written
        raw.Put32(16, 1);  // ready
        raw.Put32(20, c.length);
        std::vector<uint8_t> taken;
        EXPECT_EQ(CMailboxHeader(raw.bytes, sizeof(raw.bytes)).Take(taken), c.expected);
        if (c.expected == eMailboxTake::Taken) EXPECT_EQ(taken.size(), c.length);
    }
}

TEST(CMailboxTest, ReaderOpensOnlyAPrivateFileLongEnoughForItsMapping)
{
    CTestFolder folder;
    struct Case {
        const char* why;
        size_t fileBytes;
        mode_t mode;
        bool opens;
    };
    const Case cases[] = {
        {"a private file of the right size", 69632, 0600, true},
        {"a file shorter than the mapping", 4096, 0600, false},
        {"a file others may read", 69632, 0644, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string path = folder.Write("box", std::string(c.fileBytes, '\0'));
        chmod(path.c_str(), c.mode);
        CFFMClient client;
        EXPECT_EQ(client.Open(OpenToRead(path), 65536), c.opens);
        unlink(path.c_str());
    }
    const std::string target = folder.Write("target", std::string(69632, '\0'));
    chmod(target.c_str(), 0600);
    ASSERT_EQ(symlink(target.c_str(), folder.File("link").c_str()), 0);
    CFFMClient client;
    const int link = open(folder.File("link").c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    EXPECT_FALSE(client.Open(link, 65536)) << "a link is never followed";
}

}  // namespace
