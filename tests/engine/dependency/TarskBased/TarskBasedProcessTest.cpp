// Splitting the command line, starting, watching, signalling and reaping
// are the shared core's (tests/Common/Core/CommandLineTest.cpp,
// ChildProcessTest.cpp); here is what this library adds.
#include "TarskBased/TarskBasedProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskTime.h"
#include "TarskRecord.h"

namespace TarskBased {
namespace {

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
    // clang-format off
    const std::function<void()> calls[] = {
        [&] { process.Suspend(); },      [&] { process.Resume(); },
        [&] { process.Wait(10); },       [&] { process.Terminate(1); },
        [&] { process.GetExitCode(code); },
    };
    // clang-format on
    for (const auto& call : calls) ExpectRaised(call, kErrProcessState, "The process has not run");
    EXPECT_EQ(process.GetPipeData(nullptr, 0), 0u);
}

TEST(CTarskBasedProcess, StartWhileAChildRunsRaises)
{
    CTarskBasedProcess process("/bin/sh -c \"exit 5\"");
    ASSERT_TRUE(process.Run(true));
    unsigned code = 0;
    EXPECT_FALSE(process.GetExitCode(code));
    ExpectRaised([&] { process.Run(false); }, kErrProcessState, "The process has run already");
    ExpectRaised([&] { process.RunBackgroundly(false); }, kErrProcessState, "The process has run already");
    EXPECT_EQ(process.Resume(), 0);
    EXPECT_TRUE(process.Wait(kTarskInfinite));
    EXPECT_TRUE(process.GetExitCode(code));
    EXPECT_EQ(code, 5u);
    EXPECT_EQ(process.Suspend(), -1);  // ended: its id may belong to someone else now
    ASSERT_TRUE(process.Run(false));   // a finished process may run again
    EXPECT_TRUE(process.Wait(kTarskInfinite));
}

TEST(CTarskBasedProcess, CommandLineIsSplitIntoArguments)
{
    std::vector<std::string> args{"stale"};
    EXPECT_EQ(parse_cmd_line("/bin/echo \"a b\" c", args), 3);
    EXPECT_EQ(args, (std::vector<std::string>{"/bin/echo", "a b", "c"}));
}

}  // namespace
}  // namespace TarskBased
