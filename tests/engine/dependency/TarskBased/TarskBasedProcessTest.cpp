#include "TarskBased/TarskBasedProcess.h"

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskTime.h"
#include "TarskRecord.h"

namespace TarskBased {
namespace {

using Args = std::vector<std::string>;

TEST(ParseCmdLine, SplitsQuotesAndEscapes)
{
    struct Case {
        const char* why;
        std::string line;
        Args expected;
    } cases[] = {
        {"quoted blank and escaped quote", "a \"b c\" d\\\"e", {"a", "b c", "d\"e"}},
        {"runs of blanks separate once", "  a   b  ", {"a", "b"}},
        {"tabs do not separate", "a\tb c", {"a\tb", "c"}},
        {"empty quoted argument is kept", "a \"\" b", {"a", "", "b"}},
        {"quote inside an argument is a character", "ab\"c d", {"ab\"c", "d"}},
        {"quote inside quotes not before a blank", "\"a\"b\" c", {"a\"b", "c"}},
        {"escaped backslash", "a\\\\b", {"a\\b"}},
        {"other escapes keep the backslash", "a\\nb", {"a\\nb"}},
        {"escape inside quotes", "\"a\\\"b\"", {"a\"b"}},
        {"trailing backslash kept", "a\\", {"a\\"}},
        {"unclosed quote runs to the end", "\"a b", {"a b"}},
        {"empty line", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Args args = {"stale"};
        EXPECT_EQ(parse_cmd_line(c.line, args), static_cast<int>(c.expected.size()));
        EXPECT_EQ(args, c.expected);
    }
}

TEST(CTarskBasedProcess, ExitCodeOfAChild)
{
    struct Case {
        const char* why;
        const char* line;
        unsigned expected;
    } cases[] = {
        {"exits 7", "/bin/sh -c \"exit 7\"", 7},
        {"killed by a signal", "/bin/sh -c \"kill -9 $$\"", 0xFFFFFFFFu},
        {"program cannot be started", "/no/such/program", 254},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CTarskBasedProcess process(c.line);
        ASSERT_TRUE(process.Run(false));
        EXPECT_GT(process.GetProcesspId(), 0);
        EXPECT_TRUE(process.Wait(kTarskInfinite));
        unsigned code = 12345;
        EXPECT_TRUE(process.GetExitCode(code));
        EXPECT_EQ(code, c.expected);
    }
}

TEST(CTarskBasedProcess, BackgroundChildIgnoresHangUp)
{
    const char* line = "/bin/sh -c \"kill -HUP $$; exit 3\"";
    CTarskBasedProcess foreground(line);
    ASSERT_TRUE(foreground.Run(false));
    CTarskBasedProcess background(line);
    ASSERT_TRUE(background.RunBackgroundly(false));
    unsigned code = 0;
    EXPECT_TRUE(foreground.Wait(kTarskInfinite));
    EXPECT_TRUE(foreground.GetExitCode(code));
    EXPECT_EQ(code, 0xFFFFFFFFu);
    EXPECT_TRUE(background.Wait(kTarskInfinite));
    EXPECT_TRUE(background.GetExitCode(code));
    EXPECT_EQ(code, 3u);
}

TEST(CTarskBasedProcess, OnlyAbsoluteProgramsStart)
{
    const char* lines[] = {"sh -c true", "./true", "", "   "};
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        CTarskBasedProcess process(line);
        EXPECT_FALSE(process.Run(false));
        EXPECT_EQ(process.GetProcesspId(), 0);
    }
}

TEST(CTarskBasedProcess, OperationsBeforeAStartRaise)
{
    CTarskBasedProcess process("/bin/true");
    unsigned code = 0;
    const std::function<void()> calls[] = {
        [&] { process.Suspend(); },      [&] { process.Resume(); },
        [&] { process.Wait(10); },       [&] { process.Terminate(1); },
        [&] { process.GetExitCode(code); },
    };
    for (const auto& call : calls) ExpectRaised(call, kErrProcessState, "The process has not run");
    EXPECT_EQ(process.GetPipeData(nullptr, 0), 0u);
}

TEST(CTarskBasedProcess, SuspendedStartWaitsForResume)
{
    CTarskBasedProcess process("/bin/sh -c \"exit 5\"");
    ASSERT_TRUE(process.Run(true));
    EXPECT_FALSE(process.Wait(100));
    unsigned code = 0;
    EXPECT_FALSE(process.GetExitCode(code));
    ExpectRaised([&] { process.Run(false); }, kErrProcessState, "The process has run already");
    EXPECT_EQ(process.Resume(), 0);
    EXPECT_TRUE(process.Wait(kTarskInfinite));
    EXPECT_TRUE(process.GetExitCode(code));
    EXPECT_EQ(code, 5u);

    EXPECT_EQ(process.Suspend(), -1);  // ended: its id may belong to someone else now
    EXPECT_FALSE(process.Terminate(9));
    EXPECT_TRUE(process.GetExitCode(code));
    EXPECT_EQ(code, 5u);  // a kill that reached nobody changes nothing
    ASSERT_TRUE(process.Run(false));  // a finished process may run again
    EXPECT_TRUE(process.Wait(kTarskInfinite));
}

TEST(CTarskBasedProcess, TerminateSetsTheExitCode)
{
    CTarskBasedProcess process("/bin/sleep 30");
    ASSERT_TRUE(process.Run(false));
    EXPECT_EQ(process.Suspend(), 0);
    EXPECT_TRUE(process.Terminate(7));
    EXPECT_TRUE(process.Wait(0));
    unsigned code = 0;
    EXPECT_TRUE(process.GetExitCode(code));
    EXPECT_EQ(code, 7u);
}

TEST(CTarskBasedProcess, DestructorCanLeaveTheChildRunning)
{
    int pid = 0;
    {
        CTarskBasedProcess process("/bin/sleep 30");
        ASSERT_TRUE(process.Run(false));
        pid = process.GetProcesspId();
        process.SetWaitWhenDestruct(false);
    }
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kill(pid, 0), 0);  // still there
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace
}  // namespace TarskBased
