#include "CBasedProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "../support/HeldWait.h"
#include "CLock.h"
#include "TestFolder.h"

using namespace xlo;

namespace {

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The text a call throws, "" when it throws nothing.
template <typename Call>
std::string ThrownText(Call call)
{
    try {
        call();
    } catch (const char* text) {
        return text;
    }
    return std::string();
}

TEST(CBasedProcessTest, QuotedArgumentsReachTheChildWhole)
{
    CTestFolder folder;
    const std::string target = folder.File("a b");
    CBasedProcess process("/usr/bin/touch \"" + target + "\"");
    ASSERT_TRUE(process.Run(false));
    EXPECT_TRUE(process.Wait(kXloInfinite));
    EXPECT_TRUE(Exists(target));
    EXPECT_FALSE(Exists(folder.File("a")));
}

TEST(CBasedProcessTest, WaitForARunningChild)
{
    CBasedProcess process("/bin/sleep 0.3");
    ASSERT_TRUE(process.Run(false));
    EXPECT_FALSE(process.Wait(0));
    EXPECT_FALSE(process.Wait(1));  // one step of 10 milliseconds
    EXPECT_FALSE(process.Wait(30));
    EXPECT_TRUE(process.Wait(10000));
    EXPECT_TRUE(process.Wait(0));
}

// The release of the sender relies on this bound: a machine that holds the
// waiting thread for a while must not stretch it by the steps left.
TEST(CBasedProcessTest, ABoundedWaitEndsByTheClockWhenTheWaiterWasHeld)
{
    std::unique_ptr<CBasedProcess> process;
    const tagHeldWait held = HeldWait(
        [&] {
            process = std::make_unique<CBasedProcess>("/bin/sleep 1.5");
            process->SetWaitWhenDestruct(false);
            if (!process->Run(false)) _exit(1);
        },
        [&] { process->Wait(400); }, [&] { process.reset(); }, 100, 400);
    ASSERT_GE(held.tookMs, 0);
    // By the clock the wait ends once the child runs again (the bound has
    // passed by then); counted steps would go on for about 300 ms more.
    EXPECT_LT(held.tookMs, std::max(400L, held.continuedAtMs) + 150);
}

TEST(CBasedProcessTest, AStartThatMakesNoChildFails)
{
    struct Case {
        const char* why;
        const char* command;
    };
    const Case cases[] = {
        {"program does not exist", "/nonexistent/program -x"},
        {"no argument at all", "   "},
        {"a folder is no program", "/tmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CBasedProcess process(c.command);
        EXPECT_FALSE(process.Run(false));
        EXPECT_EQ(ThrownText([&] { process.Wait(0); }), "The process has not run");
    }
}

TEST(CBasedProcessTest, WaitBeforeRunThrows)
{
    CBasedProcess process("/bin/true");
    EXPECT_EQ(ThrownText([&] { process.Wait(kXloInfinite); }), "The process has not run");
}

TEST(CBasedProcessTest, RunWhileAChildIsWatchedThrows)
{
    CBasedProcess process("/bin/sleep 0.2");
    ASSERT_TRUE(process.Run(false));
    EXPECT_EQ(ThrownText([&] { process.Run(false); }), "The process has run already");
    EXPECT_TRUE(process.Wait(kXloInfinite));
    // Once the child has ended the object may start it again.
    EXPECT_TRUE(process.Run(false));
    EXPECT_TRUE(process.Wait(kXloInfinite));
}

TEST(CBasedProcessTest, DestructionWaitsOnlyWhenAsked)
{
    auto start = std::chrono::steady_clock::now();
    {
        CBasedProcess process("/bin/sleep 0.4");
        ASSERT_TRUE(process.Run(false));
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(350));

    start = std::chrono::steady_clock::now();
    {
        CBasedProcess process("/bin/sleep 1");
        process.SetWaitWhenDestruct(false);
        ASSERT_TRUE(process.Run(false));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(800));
}

}  // namespace
