#include "Core/HeldThread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "Core/Clock.h"

namespace BaseCore {
namespace {

TEST(CoreHeldThread, HeldUntilResumed)
{
    std::atomic<bool> ran{false};
    CHeldThread thread([&] {
        ran = true;
        return 5;
    });
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(thread.IsSuspended());
    CTickCounter clock;
    EXPECT_FALSE(thread.Wait(100));
    EXPECT_GE(clock.ElapsedMs(), 90u);
    unsigned code = 12345;
    EXPECT_FALSE(thread.GetExitCode(code));
    EXPECT_EQ(code, 12345u);
    EXPECT_FALSE(ran);

    thread.Resume();
    EXPECT_FALSE(thread.IsSuspended());
    ASSERT_TRUE(thread.Wait(5000));
    EXPECT_TRUE(ran);
    ASSERT_TRUE(thread.GetExitCode(code));
    EXPECT_EQ(code, 5u);
    EXPECT_NE(thread.GetHandle(), pthread_t{});
}

TEST(CoreHeldThread, TimedWaits)
{
    std::atomic<bool> release{false};
    CHeldThread thread([&] {
        while (!release) Sleep(1);
        return 0;
    });
    ASSERT_TRUE(thread.Start());
    thread.Resume();
    CTickCounter clock;
    EXPECT_FALSE(thread.Wait(0));
    EXPECT_LT(clock.ElapsedMs(), 30u);  // a zero wait looks once, well short of the 35 ms below
    EXPECT_FALSE(thread.Wait(35));
    EXPECT_GE(clock.ElapsedMs(), 35u);
    release = true;
    EXPECT_TRUE(thread.Wait(kInfinite));
    EXPECT_TRUE(thread.Wait(0));
}

// A scan starts and waits for several threads: a release or an end seen
// only at the next look of a poll would add its period to each of them.
TEST(CoreHeldThread, ReleaseAndEndAreSeenAtOnce)
{
    constexpr int kThreads = 100;
    CTickCounter clock;
    for (int i = 0; i < kThreads; ++i) {
        CHeldThread thread([] { return 0; });
        ASSERT_TRUE(thread.Start());
        thread.Resume();
        ASSERT_TRUE(thread.Wait(kInfinite));
    }
    // Polling every 10 ms takes at least a second here.
    EXPECT_LT(clock.ElapsedMs(), 600u);
}

TEST(CoreHeldThread, DestroyedWithoutEverRunning)
{
    std::atomic<bool> ran{false};
    {
        CHeldThread thread([&] {
            ran = true;
            return 0;
        });
        ASSERT_TRUE(thread.Start());
    }  // must not hang in the join
    EXPECT_FALSE(ran);
}

TEST(CoreHeldThread, NeverStartedIsLeftAlone)
{
    CHeldThread thread([] { return 0; });
    unsigned code = 12345;
    EXPECT_FALSE(thread.GetExitCode(code));
}

}  // namespace
}  // namespace BaseCore
