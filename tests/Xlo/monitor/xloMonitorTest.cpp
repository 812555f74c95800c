// The sender thread against stand-in programs: one that is missing, ones
// that another user could have placed or replaced, and a compiled one that
// hangs without taking anything. The release must end within its bound in
// every case.
#include "xloMonitor.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "CXloClient.h"
#include "TestFolder.h"
#include "TrustPlacement.h"
#include "TrustedPlace.h"

namespace {

using namespace xlo;
using Clock = std::chrono::steady_clock;

std::string g_program;

std::unique_ptr<IXloSender> MakeMonitor(CMessageQueue& queue) { return std::make_unique<xloMonitor>(queue, g_program); }

std::string WriteScript(const CTestFolder& folder, const std::string& name, const std::string& body, mode_t mode)
{
    const std::string path = folder.Write(name, "#!/bin/sh\n" + body);
    chmod(path.c_str(), mode);
    return path;
}

std::string ReadTrimmed(const std::string& path)
{
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

bool WaitForFile(const std::string& path, int ms)
{
    for (int waited = 0; waited < ms; waited += 10) {
        if (access(path.c_str(), F_OK) == 0 && !ReadTrimmed(path).empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The programs lie below a place the walk from "/" passes, so that each is
// refused, or run, for what it is and not for where the clone lies.
class xloMonitorTest : public CTrustedPlaceTest {
protected:
    void SetUp() override
    {
        CTrustedPlaceTest::SetUp();
        if (!IsSkipped()) CXloClient::SetSenderFactory(&MakeMonitor);
    }
    void TearDown() override { CXloClient::SetSenderFactory(nullptr); }

    static double ReleaseSeconds(std::unique_ptr<CXloClient>& client)
    {
        const Clock::time_point start = Clock::now();
        client.reset();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    static void Queue(CXloClient& client, int count)
    {
        for (int i = 0; i < count; ++i) client.GetQueue().Push(CMessageQueue::MakeEntry({1, 2, 3}));
    }
    CTestFolder m_folder;
};

TEST_F(xloMonitorTest, ProgramsThatMustNotRunLeaveTheThreadEndedAndTheReleaseQuick)
{
    const std::string marker = m_folder.File("ran");
    const CTestFolder trusted(Place());
    struct Case {
        const char* why;
        std::string program;
    };
    const Case cases[] = {
        {"no program", trusted.File("missing/Xlo")},
        {"a program others may write", WriteScript(trusted, "open", "touch '" + marker + "'\n", 0777)},
        {"a relative path", "Xlo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        g_program = c.program;
        auto client = std::make_unique<CXloClient>();
        Queue(*client, 150);
        EXPECT_LE(client->GetQueue().Size(), CMessageQueue::kMaxEntries);
        EXPECT_LT(ReleaseSeconds(client), 1.5);
        EXPECT_NE(access(marker.c_str(), F_OK), 0) << "never started";
    }
}

// The program runs with the library's rights, root's among them: a program
// that another user could have placed, through any folder above it too,
// never starts.
TEST_F(xloMonitorTest, ProgramsOthersCouldHavePlacedNeverRun)
{
    const std::string marker = m_folder.File("ran");
    struct Case {
        const char* why;
        tagPlacement placement;
    };
    const Case cases[] = {
        {"a folder others may write", {0755, 0777, false, false}},
        {"a sticky folder others may write", {0755, 01777, false, false}},
        {"a program of another user", {0755, 0755, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        if (!c.placement.Possible()) continue;
        CTestFolder trusted(Place());
        trusted.MakeFolder("app");
        g_program = WriteScript(trusted, "app/Xlo", "touch '" + marker + "'\n", 0755);
        ASSERT_TRUE(c.placement.ApplyTo(g_program));
        auto client = std::make_unique<CXloClient>();
        Queue(*client, 3);
        EXPECT_LT(ReleaseSeconds(client), 1.5);
        EXPECT_NE(access(marker.c_str(), F_OK), 0) << "never started";
    }
}

TEST_F(xloMonitorTest, AHangingProgramHoldsTheReleaseNoLongerThanItsBound)
{
    // A folder with a blank: the program's path is one argument, not two.
    CTestFolder trusted(Place());
    const std::string folder = trusted.MakeFolder("with blank");
    const std::string pidFile = m_folder.File("pid");
    const std::string mailboxFile = m_folder.File("mailbox");
    g_program = folder + "/Xlo";
    std::filesystem::copy_file(BuiltProgram(XLO_HANGING_SENDER), g_program);
    ASSERT_EQ(chmod(g_program.c_str(), 0700), 0);
    setenv("XLO_STANDIN_MAILBOX_FILE", mailboxFile.c_str(), 1);
    setenv("XLO_STANDIN_PID_FILE", pidFile.c_str(), 1);
    auto client = std::make_unique<CXloClient>();
    ASSERT_TRUE(WaitForFile(pidFile, 5000));
    const std::string mailbox = ReadTrimmed(mailboxFile);
    struct stat info {};
    ASSERT_EQ(lstat(mailbox.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    Queue(*client, 150);
    const double seconds = ReleaseSeconds(client);
    EXPECT_LT(seconds, 10.5);
    EXPECT_GT(seconds, 5.0) << "the release gives a living program time to take its messages";
    EXPECT_NE(access(mailbox.c_str(), F_OK), 0) << "the mailbox is removed";
    kill(static_cast<pid_t>(std::atoi(ReadTrimmed(pidFile).c_str())), SIGKILL);
}

}  // namespace
