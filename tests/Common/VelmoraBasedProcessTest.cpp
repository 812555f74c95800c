#include "VelmoraBasedProcess.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "VelmoraBasedSystem.h"

using namespace VelmoraBased;

namespace {

// Polls as the recommendation page does, until the child has ended.
bool WaitPolling(CVelmoraBasedProcess& process)
{
    for (int i = 0; i < 500; ++i) {
        if (process.Wait(20)) return true;
    }
    return false;
}

int ExitCodeOf(CVelmoraBasedProcess& process)
{
    unsigned code = 0xDEAD;
    EXPECT_TRUE(process.GetExitCode(code));
    return static_cast<int>(code);
}

TEST(VelmoraProcess, CommandLineParsing)
{
    using Args = std::vector<std::string>;
    struct Case {
        const char* why;
        const char* line;
        Args expected;
    } cases[] = {
        {"quotes and escapes", "a \"b c\" d\\\"e", {"a", "b c", "d\"e"}},
        {"runs of blanks separate once", "  x   y  ", {"x", "y"}},
        {"tabs do not separate", "x\ty", {"x\ty"}},
        {"empty quoted argument is kept", "x \"\" y", {"x", "", "y"}},
        {"quote inside an argument is a character", "ab\"c d", {"ab\"c", "d"}},
        {"quote not followed by a blank stays in the quoted part", "\"a\"b c\"", {"a\"b c"}},
        {"escaped backslash", "a\\\\b", {"a\\b"}},
        {"other escapes keep the backslash", "a\\nb", {"a\\nb"}},
        {"escape inside quotes", "\"a\\\"b\"", {"a\"b"}},
        {"trailing backslash kept", "a\\", {"a\\"}},
        {"unterminated quote", "\"abc", {"abc"}},
        {"empty", "", {}},
        {"null", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Args args{"stale"};
        EXPECT_EQ(parse_cmd_line(c.line, args), static_cast<int>(c.expected.size()));
        EXPECT_EQ(args, c.expected);
    }
}

TEST(VelmoraProcess, BackgroundChildExitCode)
{
    CVelmoraBasedProcess process("/bin/sh -c \"sleep 0.3; exit 7\"");
    ASSERT_TRUE(process.RunBackgroundly(false));
    EXPECT_GT(process.GetProcesspId(), 0);
    EXPECT_FALSE(process.RunBackgroundly(false));  // still running
    EXPECT_FALSE(process.Run(false));
    unsigned code = 0xDEAD;
    EXPECT_FALSE(process.GetExitCode(code));
    EXPECT_EQ(code, 0xDEADu);
    ASSERT_TRUE(WaitPolling(process));
    EXPECT_EQ(ExitCodeOf(process), 7);

    // Once the child has ended the object can start another.
    ASSERT_TRUE(process.Run(false));
    ASSERT_TRUE(process.Wait(kVelmoraInfinite));
    EXPECT_EQ(ExitCodeOf(process), 7);
}

TEST(VelmoraProcess, ExitStatusByHowTheChildEnds)
{
    struct Case {
        const char* why;
        const char* commandLine;
        bool background;
        int expected;
    } cases[] = {
        {"exit status", "/bin/sh -c \"exit 3\"", false, 3},
        {"killed by a signal", "/bin/sh -c \"kill -KILL $$\"", false, -1},
        {"hang-up ends a foreground child", "/bin/sh -c \"kill -HUP $$; exit 5\"", false, -1},
        {"a background child ignores hang-up", "/bin/sh -c \"kill -HUP $$; exit 5\"", true, 5},
        {"program missing", "/nonexistent/program", false, 254},
        {"empty command line", "", false, 254},
        // No search path is trusted while running as root.
        {"program by name", "sh -c \"exit 3\"", false, geteuid() == 0 ? 254 : 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CVelmoraBasedProcess process(c.commandLine);
        ASSERT_TRUE(c.background ? process.RunBackgroundly(false) : process.Run(false));
        ASSERT_TRUE(WaitPolling(process));
        EXPECT_EQ(ExitCodeOf(process), c.expected);
    }
}

TEST(VelmoraProcess, StartedSuspendedRunsOnlyAfterResume)
{
    CVelmoraBasedProcess process("/bin/sh -c \"exit 3\"");
    ASSERT_TRUE(process.Run(true));
    EXPECT_FALSE(process.Wait(100));
    EXPECT_EQ(process.Resume(), 0);
    ASSERT_TRUE(WaitPolling(process));
    EXPECT_EQ(ExitCodeOf(process), 3);
    // The child is gone: no signal may reach whatever now has its id.
    EXPECT_EQ(process.Suspend(), -1);
    EXPECT_EQ(process.Resume(), -1);
}

TEST(VelmoraProcess, Terminate)
{
    CVelmoraBasedProcess process("/bin/sleep 30");
    ASSERT_TRUE(process.Run(false));
    EXPECT_EQ(process.Suspend(), 0);
    EXPECT_FALSE(process.Wait(0));
    uint64_t start = velmora_getticks();
    EXPECT_TRUE(process.Terminate(7));
    EXPECT_LT(velmora_getticks() - start, 5000u);
    EXPECT_TRUE(process.Wait(0));
    EXPECT_EQ(ExitCodeOf(process), 7);
    EXPECT_FALSE(process.Terminate(9));  // nothing left to kill
    EXPECT_EQ(ExitCodeOf(process), 7);    // a kill that reached nobody changes nothing
}

TEST(VelmoraProcess, LeftRunningWhenNotWaitedFor)
{
    int pid = 0;
    {
        CVelmoraBasedProcess process("/bin/sleep 30");
        process.SetWaitWhenDestruct(false);
        ASSERT_TRUE(process.Run(false));
        pid = process.GetProcesspId();
    }
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kill(pid, 0), 0);  // still there
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

TEST(VelmoraProcessDeathTest, ProgrammingErrorsStopTheProgram)
{
    struct Case {
        const char* why;
        void (*call)(CVelmoraBasedProcess&);
    } cases[] = {
        {"Suspend", [](CVelmoraBasedProcess& p) { p.Suspend(); }},
        {"Resume", [](CVelmoraBasedProcess& p) { p.Resume(); }},
        {"Wait", [](CVelmoraBasedProcess& p) { p.Wait(0); }},
        {"Terminate", [](CVelmoraBasedProcess& p) { p.Terminate(1); }},
        {"GetExitCode",
         [](CVelmoraBasedProcess& p) {
             unsigned code = 0;
             p.GetExitCode(code);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_DEATH(
            {
                CVelmoraBasedProcess process("/bin/true");
                c.call(process);
            },
            "The process has not run");
    }
    CVelmoraBasedProcess never("/bin/true");
    EXPECT_EQ(never.GetProcesspId(), 0);
}

}  // namespace
