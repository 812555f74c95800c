// The mailbox: the file the writer makes, the hand-over between writer and
// reader, the size limits, and the headers a reader must refuse.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "CFFMClient.h"
#include "CFFMServer.h"
#include "EndingSignals.h"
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

// How long a holder may take to make its mailbox, run a handler or end.
constexpr int kHolderBoundMs = 10000;
constexpr int kHolderPollMs = 10;
// Where the holder makes its mailbox.
constexpr char kTemporaryFolderSetting[] = "TMPDIR=";

// The null-ended list of pointers an exec takes; texts outlive it.
std::vector<char*> Pointers(const std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// A mailbox holder (support/MailboxHolder.cpp) running, its mailbox in its
// own temporary folder; killed if a case leaves it running.
class CMailboxHolder {
public:
    CMailboxHolder(const std::string& what, int signal, const CTestFolder& folder)
    {
        int ends[2] = {-1, -1};
        if (pipe2(ends, O_CLOEXEC) != 0) return;
        m_output = ends[0];
        std::vector<std::string> environment = {kTemporaryFolderSetting + folder.Path()};
        for (char** variable = environ; *variable != nullptr; ++variable) {
            if (std::strncmp(*variable, kTemporaryFolderSetting, sizeof(kTemporaryFolderSetting) - 1) != 0) {
                environment.emplace_back(*variable);
            }
        }
        const std::string number = std::to_string(signal);
        const std::string holder = BuiltProgram(XLO_MAILBOX_HOLDER);
        const std::vector<std::string> args = {holder, what, number};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        if (posix_spawn(&m_pid, holder.c_str(), &actions, nullptr, Pointers(args).data(),
                        Pointers(environment).data()) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
    }
    ~CMailboxHolder()
    {
        if (m_pid > 0 && !m_ended) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_output >= 0) close(m_output);
    }
    CMailboxHolder(const CMailboxHolder&) = delete;
    CMailboxHolder& operator=(const CMailboxHolder&) = delete;

    // The mailbox's path once it is made, "" when it is not in time.
    std::string Mailbox()
    {
        std::string path;
        char got = 0;
        while (Read(&got) && got != '\n') path += got;
        return got == '\n' ? path : std::string();
    }
    // True once a handler of the holder's own has run.
    bool HandlerRan()
    {
        char got = 0;
        return Read(&got) && got == 'h';
    }
    bool Signal(int signal) const { return m_pid > 0 && kill(m_pid, signal) == 0; }
    // The holder's status once it ended, nothing when it is not in time.
    std::optional<int> End()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHolderBoundMs);
        while (m_pid > 0 && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_ended = true;
                return status;
            }
            usleep(kHolderPollMs * 1000);
        }
        return std::nullopt;
    }

private:
    bool Read(char* byte) const
    {
        pollfd ready = {m_output, POLLIN, 0};
        return m_output >= 0 && poll(&ready, 1, kHolderBoundMs) == 1 && read(m_output, byte, 1) == 1;
    }

    pid_t m_pid = -1;
    int m_output = -1;
    bool m_ended = false;
};

// A program ended by a signal runs no destructor: whatever ends it but
// SIGKILL must not leave its mailbox, root's file, in the temporary folder.
TEST(CMailboxTest, NoSignalThatEndsTheProgramLeavesItsMailbox)
{
    struct Case {
        const char* why;
        int signal;
    };
    // clang-format off
    const Case cases[] = {
        {"the terminal hangs up (sudo's closing)", SIGHUP},
        {"Ctrl-C", SIGINT},
        {"Ctrl-\\", SIGQUIT},
        {"kill", SIGTERM},
        {"an alarm sudo passes on", SIGALRM},
        {"a broken pipe sudo passes on", SIGPIPE},
        {"the first user signal sudo passes on", SIGUSR1},
        {"the second user signal sudo passes on", SIGUSR2},
        {"a processor time limit set before the start", SIGXCPU},
        {"a file size limit set before the start", SIGXFSZ},
        {"a virtual timer kept through the start", SIGVTALRM},
        {"a profiling timer kept through the start", SIGPROF},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CTestFolder folder;
        CMailboxHolder holder("default", c.signal, folder);
        const std::string path = holder.Mailbox();
        ASSERT_FALSE(path.empty()) << "the mailbox is made";
        ASSERT_TRUE(holder.Signal(c.signal));
        const std::optional<int> status = holder.End();
        ASSERT_TRUE(status.has_value()) << "the signal ends the program in time";
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.signal) << "the signal still ends the program";
        EXPECT_NE(access(path.c_str(), F_OK), 0) << path << " stays";
    }
}

// The program's own handler of a signal still runs, wherever it was set,
// and the mailbox goes both when the program then leaves normally and when
// the handler passes the signal on to its default.
TEST(CMailboxTest, AHandlerOfTheProgramStillRunsAndNoMailboxStays)
{
    struct Case {
        const char* why;
        const char* what;  // the holder's first argument
        int signal;
        int sent;          // how many times the signal is sent
        int endingSignal;  // 0: the program leaves normally
    };
    // clang-format off
    const Case cases[] = {
        {"a handler set before the mailbox, then a normal end", "before", SIGTERM, 1, 0},
        {"a handler set after the mailbox, then a normal end", "after", SIGINT, 1, 0},
        {"a handler set before that passes the signal on to its default", "passes-on", SIGHUP, 1, SIGHUP},
        {"a one-shot handler set before, then the signal's default", "one-shot", SIGINT, 2, SIGINT},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CTestFolder folder;
        CMailboxHolder holder(c.what, c.signal, folder);
        const std::string path = holder.Mailbox();
        ASSERT_FALSE(path.empty()) << "the mailbox is made";
        ASSERT_TRUE(holder.Signal(c.signal));
        EXPECT_TRUE(holder.HandlerRan()) << "the program's handler runs";
        for (int again = 1; again < c.sent; ++again) ASSERT_TRUE(holder.Signal(c.signal));
        const std::optional<int> status = holder.End();
        ASSERT_TRUE(status.has_value()) << "the program ends in time";
        if (c.endingSignal == 0) {
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "the program leaves normally";
        } else {
            EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.endingSignal) << "the signal ends the program";
        }
        EXPECT_NE(access(path.c_str(), F_OK), 0) << path << " stays";
    }
}

// A signal ignored when the program started stays ignored: under nohup,
// closing the terminal must not end a recovery, and a job a shell started
// with Ctrl-C ignored is not ended by it. The holder then leaves normally,
// its mailbox gone.
TEST(CMailboxTest, ASignalIgnoredBeforeTheMailboxStaysIgnored)
{
    for (const tagEndingSignal& c : kEndingSignals) {
        SCOPED_TRACE(c.why);
        CTestFolder folder;
        CMailboxHolder holder("ignored", c.signal, folder);
        const std::string path = holder.Mailbox();
        ASSERT_FALSE(path.empty()) << "the mailbox is made";
        ASSERT_TRUE(holder.Signal(c.signal));
        ASSERT_TRUE(holder.Signal(SIGUSR1));
        EXPECT_TRUE(holder.HandlerRan()) << "the program went on to its own leaving";
        const std::optional<int> status = holder.End();
        ASSERT_TRUE(status.has_value()) << "the program ends in time";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "the ignored signal ended the program";
        EXPECT_NE(access(path.c_str(), F_OK), 0) << path << " stays";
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
        if (c.expected == eMailboxTake::Taken) {
            EXPECT_EQ(taken.size(), c.length);
        }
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
