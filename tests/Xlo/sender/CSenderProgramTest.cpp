// The sender program's loop over a real mailbox with a recording network
// object: what it posts, what it skips, and the three ways it ends.
#include "CSenderProgram.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include "CFFMServer.h"
#include "CMessageBuilder.h"
#include "CTaggedMessage.h"
#include "XloUtil.h"
#include "skiff/INetworkAccess.h"

namespace {

using namespace xlo;

// One PostToHost call as the program made it.
struct tagPost {
    std::string host;
    int port;
    std::string request;
};

// Only PostToHost records anything; every other member does nothing or returns null, so the
// program never gets a reply.
class CRecordingAccess : public INetworkAccess {
public:
    char* PostToHost(const char* host, int port, const char* request, int requestLength, int*, int, int) override
    {
        // Copied by requestLength because the request text need not end in a NUL.
        posts.push_back({host, port, std::string(request, static_cast<size_t>(requestLength))});
        return nullptr;
    }
    void AddFormField(const char*, const char*) override {}
    void SetJsonBody(const char*) override {}
    void ResetRequest() override {}
    char* BuildFormPost(const char*, const char*, const char*, int*, const char*) override { return nullptr; }
    char* BuildJsonPost(const char*, const char*, const char*, int*, const char*) override { return nullptr; }
    void FreeBuffer(char*) override {}
    void Release() override {}
    char* SendRequest(const tagNetConnInfo*, const char*, int, int*, int) override { return nullptr; }
    char* Get(const tagNetConnInfo*, const char*, int*, const char*, int) override { return nullptr; }

    std::vector<tagPost> posts;
};

// The port is a parameter so tests can mix accepted and refused ports.
std::vector<uint8_t> AnalyticsMessage(const std::string& port)
{
    CTaggedMessage writer;
    writer.AddField(TagHost, "collector.test");
    writer.AddField(TagPort, port);
    writer.AddField(TagPath, "/sa?project=default");
    writer.AddField(TagUserAgent, CMessageBuilder::kAnalyticsUserAgent);
    writer.AddField(TagData, "data_list=x&gzip=1");
    writer.AddField(TagLiveId, "");
    return writer.Finish();
}

// Writes each message once the mailbox is free, on a thread of its own.
void WriteAll(CFFMServer& server, const std::vector<std::vector<uint8_t>>& messages)
{
    for (const std::vector<uint8_t>& message : messages) {
        // Polls IsWritable in 5 ms steps until the waited count reaches 5000, then writes whether
        // or not the mailbox became writable.
        for (int waited = 0; !server.IsWritable() && waited < 5000; waited += 5) SleepMs(5);
        server.Write(message.data(), message.size());
    }
}

// The mailbox as the library hands it down: an open file.
tagSenderOptions Options(const std::string& mailbox)
{
    tagSenderOptions options;
    // O_RDWR with O_CLOEXEC. A failed open leaves -1, which Run must refuse with 1, as
    // RefusesWhatIsNotItsMailbox checks. 65536 matches the "-s" value of a real start.
    options.mailboxFd = open(mailbox.c_str(), O_RDWR | O_CLOEXEC);
    options.mappedBytes = 65536;
    // The program runs in this process, so the parent it checks against is this process's own
    // parent.
    options.parent = getppid();
    return options;
}

// Whom the program trusts is the caller's choice only while the caller's
// rights are all the program has.
TEST(CSenderProgramTest, TheAuthoritiesFileCountsOnlyWithoutAdministratorRights)
{
    struct Case {
        const char* why;
        const char* variable;
        bool administrator;
        std::string chosen;
    };
    // A path from the variable counts only without administrator rights; with those rights, or
    // with no variable, "" is returned.
    const Case cases[] = {
        {"a plain user's choice", "/home/user/ca.pem", false, "/home/user/ca.pem"},
        {"as administrator: the system's", "/home/user/ca.pem", true, ""},
        {"unset: the system's", nullptr, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CSenderProgram::ChooseCaFile(c.variable, c.administrator), c.chosen);
    }
    // Administrator means a real or effective user id of 0.
    EXPECT_EQ(CSenderProgram::RunsAsAdministrator(), getuid() == 0 || geteuid() == 0);
}

TEST(CSenderProgramTest, PostsWhatItCanAndEndsWithTheQuitMessage)
{
    CFFMServer server;
    char path[CFFMServer::kPathBufferBytes];
    ASSERT_TRUE(server.Create("", path, 0));
    // clang-format off
    const std::vector<std::vector<uint8_t>> messages = {
        AnalyticsMessage("8106"),
        {0x01, 0x02},             // not a message of ours: skipped
        AnalyticsMessage("0"),    // a port no server has: skipped
        AnalyticsMessage("9443"),
        {0xFF},
    };
    // clang-format on
    std::thread writer([&] { WriteAll(server, messages); });
    CRecordingAccess access;
    // Run blocks on this thread reading the mailbox while the writer thread feeds it, and returns
    // 0 once it reads the quit message.
    EXPECT_EQ(CSenderProgram(access).Run(Options(path)), 0);
    writer.join();
    // Only the ports 8106 and 9443 reach the network. The foreign bytes and port 0 are skipped
    // without ending the loop, and the recorded posts keep their order.
    ASSERT_EQ(access.posts.size(), 2u);
    EXPECT_EQ(access.posts[0].host, "collector.test");
    EXPECT_EQ(access.posts[0].port, 8106);
    EXPECT_EQ(access.posts[1].port, 9443);
    EXPECT_EQ(access.posts[1].request.rfind("POST /sa?project=default HTTP/1.1\r\n", 0), 0u);
}

TEST(CSenderProgramTest, EndsWhenTheLibraryRemovesTheMailbox)
{
    // Held by pointer so the other thread can destroy the server, removing the mailbox, while Run
    // waits; Run must then end with 0.
    auto server = std::make_unique<CFFMServer>();
    char path[CFFMServer::kPathBufferBytes];
    ASSERT_TRUE(server->Create("", path, 0));
    std::thread remover([&] {
        SleepMs(50);
        server.reset();
    });
    CRecordingAccess access;
    EXPECT_EQ(CSenderProgram(access).Run(Options(path)), 0);
    remover.join();
}

TEST(CSenderProgramTest, RefusesWhatIsNotItsMailbox)
{
    CRecordingAccess access;
    // The path does not exist, so the descriptor is -1.
    tagSenderOptions options = Options("/nonexistent/tmpf.share");
    EXPECT_EQ(CSenderProgram(access).Run(options), 1) << "no mailbox";

    CFFMServer server;
    char path[CFFMServer::kPathBufferBytes];
    ASSERT_TRUE(server.Create("", path, 0));
    const std::vector<uint8_t> message = AnalyticsMessage("8106");
    ASSERT_TRUE(server.Write(message.data(), message.size()));
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const uint8_t wrongMagic[4] = {1, 2, 3, 4};
    // A valid message is already waiting when the first 4 bytes of the file are overwritten. Run
    // must then refuse the whole mailbox and post nothing.
    ASSERT_EQ(pwrite(fd, wrongMagic, sizeof(wrongMagic), 0), 4);
    close(fd);
    EXPECT_EQ(CSenderProgram(access).Run(Options(path)), 1) << "a header that is not a mailbox's";
    EXPECT_TRUE(access.posts.empty());
}

TEST(CSenderProgramTest, EndsWhenItsParentIsNotTheLibrary)
{
    CFFMServer server;
    char path[CFFMServer::kPathBufferBytes];
    ASSERT_TRUE(server.Create("", path, 0));
    tagSenderOptions options = Options(path);
    options.parent = getpid();  // not this process's parent
    CRecordingAccess access;
    // With no messages written, the parent mismatch alone ends Run, and it returns 0.
    EXPECT_EQ(CSenderProgram(access).Run(options), 0);
}

}  // namespace
