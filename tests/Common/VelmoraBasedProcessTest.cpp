// Splitting the command line, starting, watching, signalling and reaping
// are the shared core's (tests/Common/Core/CommandLineTest.cpp,
// ChildProcessTest.cpp); here is what this library adds.
#include "VelmoraBasedProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "VelmoraBasedSystem.h"

using namespace VelmoraBased;

namespace {

// Polls as the recommendation page does, until the child has ended.
bool WaitPolling(CVelmoraBasedProcess& process)
{
    // Bounds the wait at 500 calls of Wait(20), so a child that never ends fails the test instead
    // of hanging it; it answers true as soon as one call sees the end.
    for (int i = 0; i < 500; ++i) {
        if (process.Wait(20)) return true;
    }
    return false;
}

int ExitCodeOf(CVelmoraBasedProcess& process)
{
    // Seeded with a sentinel, so a GetExitCode that fails without writing yields a value that no
    // case expects.
    unsigned code = 0xDEAD;
    EXPECT_TRUE(process.GetExitCode(code));
    return static_cast<int>(code);
}

TEST(VelmoraProcess, NullCommandLineHasNoArguments)
{
    // Pre-filled so the test shows that a null command line empties the vector rather than keeping
    // old entries; the quoted "b c" then counts as one argument, giving 2.
    std::vector<std::string> args{"stale"};
    EXPECT_EQ(parse_cmd_line(nullptr, args), 0);
    EXPECT_TRUE(args.empty());
    EXPECT_EQ(parse_cmd_line("a \"b c\"", args), 2);
}

TEST(VelmoraProcess, BackgroundChildExitCode)
{
    // The sleep keeps the child alive long enough for the checks below that a running child
    // refuses a second start and has no exit code yet.
    CVelmoraBasedProcess process("/bin/sh -c \"sleep 0.3; exit 7\"");
    ASSERT_TRUE(process.RunBackgroundly(false));
    EXPECT_GT(process.GetProcesspId(), 0);
    EXPECT_FALSE(process.RunBackgroundly(false));  // still running
    EXPECT_FALSE(process.Run(false));
    unsigned code = 0xDEAD;
    // While the child runs, GetExitCode answers false and leaves the sentinel untouched.
    EXPECT_FALSE(process.GetExitCode(code));
    EXPECT_EQ(code, 0xDEADu);
    ASSERT_TRUE(WaitPolling(process));
    EXPECT_EQ(ExitCodeOf(process), 7);

    // Once the child has ended the object can start another.
    ASSERT_TRUE(process.Run(false));
    // Once the first child has been waited for, the same object reruns the command, and the new
    // child again exits with 7.
    ASSERT_TRUE(process.Wait(kVelmoraInfinite));
    EXPECT_EQ(ExitCodeOf(process), 7);
}

TEST(VelmoraProcess, ProgramIsFoundOrTheChildEndsWith254)
{
    struct Case {
        const char* why;
        const char* commandLine;
        int expected;
    } cases[] = {
        {"program missing", "/nonexistent/program", 254},
        {"empty command line", "", 254},
        // No search path is trusted while running as root.
        {"program by name", "sh -c \"exit 3\"", geteuid() == 0 ? 254 : 3},
    };
    // Run succeeds in every case; a program that cannot be found shows only as the child's exit
    // code 254.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CVelmoraBasedProcess process(c.commandLine);
        ASSERT_TRUE(process.Run(false));
        ASSERT_TRUE(WaitPolling(process));
        EXPECT_EQ(ExitCodeOf(process), c.expected);
    }
}

TEST(VelmoraProcess, SignalsReachOnlyTheWatchedChild)
{
    CVelmoraBasedProcess process("/bin/sh -c \"exit 3\"");
    ASSERT_TRUE(process.Run(true));
    // Run(true) starts the child held: it does not end within Wait(100) although its command exits
    // at once, and Resume answering 0 lets it finish.
    EXPECT_FALSE(process.Wait(100));
    EXPECT_EQ(process.Resume(), 0);
    ASSERT_TRUE(WaitPolling(process));
    EXPECT_EQ(ExitCodeOf(process), 3);
    // After the child has ended and been waited for, Suspend answers -1 and Terminate answers
    // false.
    EXPECT_EQ(process.Suspend(), -1);
    EXPECT_FALSE(process.Terminate(9));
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
        // EXPECT_DEATH runs the statement in a separate process, so each call is made on a fresh
        // object that never ran, and the program must stop with that message.
        EXPECT_DEATH(
            {
                CVelmoraBasedProcess process("/bin/true");
                c.call(process);
            },
            "The process has not run");
    }
    // An object that never ran reports process ID 0 and is destroyed without stopping the program.
    CVelmoraBasedProcess never("/bin/true");
    EXPECT_EQ(never.GetProcesspId(), 0);
}

}  // namespace
