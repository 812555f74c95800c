/*
 * Starts real children through /bin/sh and /bin/sleep to check how CChildProcess reports their
 * end. Each test calls Start(program, args, suspended, background), then Wait and GetExitCode read
 * the result. One object holds one child at a time and can start another once that child has been
 * waited for. Stopping, resuming and killing go through Signal and Terminate. ProcessState reads
 * /proc to see whether a suspended child has really stopped.
 */
#include "Core/ChildProcess.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Core/Clock.h"

namespace BaseCore {
namespace {

// The state letter of /proc/<pid>/stat ('T' while stopped).
char ProcessState(int pid)
{
    // The name in parentheses may hold blanks or ')', so the search takes the last ')'. The state
    // letter sits two characters after it: in "12 (sh) T 1", ')' is at 6 and 'T' at 8. An
    // unreadable file gives '?'.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

const std::string kShell = "/bin/sh";

std::vector<std::string> Shell(const std::string& script) { return {kShell, "-c", script}; }

unsigned ExitCodeOf(const CChildProcess& child)
{
    // Starts at 12345 so a GetExitCode that fails without writing shows up as a wrong code as
    // well.
    unsigned code = 12345;
    EXPECT_TRUE(child.GetExitCode(code));
    return code;
}

TEST(CoreChildProcess, ExitCodeByHowTheChildEnds)
{
    // A death by signal reads as kSignalled. A hang-up ends a foreground child, but a background
    // child ignores it and reaches exit 5. A program that cannot run still starts, and its failure
    // shows as exit code 254.
    struct Case {
        const char* why;
        std::string program;
        std::vector<std::string> args;
        bool background;
        unsigned expected;
    } cases[] = {
        {"exit status", kShell, Shell("exit 7"), false, 7},
        {"killed by a signal", kShell, Shell("kill -KILL $$"), false, CChildProcess::kSignalled},
        {"hang-up ends a foreground child", kShell, Shell("kill -HUP $$; exit 5"), false, CChildProcess::kSignalled},
        {"a background child ignores hang-up", kShell, Shell("kill -HUP $$; exit 5"), true, 5},
        {"program missing", "/nonexistent/program", {"/nonexistent/program"}, false, 254},
        {"no program", "", {}, false, 254},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CChildProcess child;
        ASSERT_TRUE(child.Start(c.program, c.args, false, c.background));
        EXPECT_GT(child.GetProcessId(), 0);
        EXPECT_TRUE(child.Wait(kInfinite));
        EXPECT_EQ(ExitCodeOf(child), c.expected);
    }
}

TEST(CoreChildProcess, OneChildAtATimeThenAnother)
{
    CChildProcess child;
    EXPECT_EQ(child.GetProcessId(), 0);
    ASSERT_TRUE(child.Start(kShell, Shell("sleep 0.3; exit 7"), false, false));
    EXPECT_TRUE(child.IsRunning());
    // A second Start while the first child runs is refused.
    EXPECT_FALSE(child.Start(kShell, Shell("exit 1"), false, false));  // still running
    unsigned code = 0xDEAD;
    // While the child runs, GetExitCode fails and leaves its argument untouched.
    EXPECT_FALSE(child.GetExitCode(code));
    EXPECT_EQ(code, 0xDEADu);
    ASSERT_TRUE(child.Wait(10000));
    EXPECT_FALSE(child.IsRunning());
    EXPECT_EQ(ExitCodeOf(child), 7u);

    // Once the child has ended the object can start another.
    ASSERT_TRUE(child.Start(kShell, Shell("exit 3"), false, false));
    ASSERT_TRUE(child.Wait(kInfinite));
    EXPECT_EQ(ExitCodeOf(child), 3u);
}

TEST(CoreChildProcess, StartedSuspendedRunsOnlyAfterResume)
{
    CChildProcess child;
    ASSERT_TRUE(child.Start(kShell, Shell("exit 3"), true, false));
    // A suspended child does not run its exit 3 within 100 ms.
    EXPECT_FALSE(child.Wait(100));
    unsigned code = 0;
    EXPECT_FALSE(child.GetExitCode(code));
    EXPECT_EQ(child.Signal(SIGCONT), 0);
    ASSERT_TRUE(child.Wait(kInfinite));
    EXPECT_EQ(ExitCodeOf(child), 3u);
    // The child is gone: no signal may reach whatever now has its id.
    EXPECT_EQ(child.Signal(SIGSTOP), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST(CoreChildProcess, ResumeRightAfterASuspendedStartIsNeverLost)
{
    // A resume that reached the child before it had stopped itself was lost,
    // and the child then stayed stopped for ever.
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        CChildProcess child;
        ASSERT_TRUE(child.Start(kShell, Shell("exit 4"), true, false));
        // Start must not return before the child has stopped, or the SIGCONT below could arrive
        // first and be lost.
        EXPECT_EQ(ProcessState(child.GetProcessId()), 'T') << "the start returned before the child stopped";
        EXPECT_EQ(child.Signal(SIGCONT), 0);
        ASSERT_TRUE(child.Wait(10000)) << "the child stayed stopped";
        EXPECT_EQ(ExitCodeOf(child), 4u);
    }
}

TEST(CoreChildProcess, TerminateSetsTheExitCodeOnce)
{
    CChildProcess child;
    ASSERT_TRUE(child.Start("/bin/sleep", {"/bin/sleep", "30"}, false, false));
    // Stopped first, so Terminate must end a stopped child and not hang waiting for it.
    EXPECT_EQ(child.Signal(SIGSTOP), 0);
    EXPECT_FALSE(child.Wait(0));
    CTickCounter clock;
    EXPECT_TRUE(child.Terminate(7));
    EXPECT_LT(clock.ElapsedMs(), 5000u);
    EXPECT_TRUE(child.Wait(0));
    EXPECT_EQ(ExitCodeOf(child), 7u);
    // A second Terminate reaches nobody, returns false, and leaves the code at 7.
    EXPECT_FALSE(child.Terminate(9));  // nothing left to kill
    EXPECT_EQ(ExitCodeOf(child), 7u);  // a kill that reached nobody changes nothing
}

TEST(CoreChildProcess, LeftRunningWhenNotWaitedFor)
{
    int pid = 0;
    {
        CChildProcess child;
        // With waiting turned off, the destructor leaves the child running, so the test kills and
        // reaps it itself.
        child.SetWaitWhenDestruct(false);
        ASSERT_TRUE(child.Start("/bin/sleep", {"/bin/sleep", "30"}, false, false));
        pid = child.GetProcessId();
    }
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kill(pid, 0), 0);  // still there
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace
}  // namespace BaseCore
