#include "CBasedThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "../support/HeldWait.h"

using namespace xlo;

namespace {

// Counts its runs; optionally runs until told to stop, or throws.
class CCountingThread : public CBasedThread {
public:
    explicit CCountingThread(bool throws = false) : m_throws(throws) {}
    ~CCountingThread() override
    {
        m_stop = true;
        // A thread never resumed is ended by the base class without Execute().
        if (!IsSuspended()) Wait(kXloInfinite);
    }

    std::atomic<int> runs{0};
    std::atomic<bool> m_keepRunning{false};

protected:
    void Execute() override
    {
        ++runs;
        while (m_keepRunning && !m_stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (m_throws) throw "failed";
    }

private:
    const bool m_throws;
    std::atomic<bool> m_stop{false};
};

TEST(CBasedThreadTest, RunsOnceAfterResume)
{
    CCountingThread thread;
    EXPECT_TRUE(thread.IsSuspended());
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(thread.runs, 0);
    EXPECT_FALSE(thread.Wait(20));
    thread.Resume();
    EXPECT_FALSE(thread.IsSuspended());
    EXPECT_TRUE(thread.Wait(kXloInfinite));
    EXPECT_EQ(thread.runs, 1);
}

TEST(CBasedThreadTest, NeverResumedNeverRunsAndEndsWithItsOwner)
{
    auto start = std::chrono::steady_clock::now();
    {
        CCountingThread thread;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(CBasedThreadTest, WaitTimesOutWhileExecuteRuns)
{
    CCountingThread thread;
    thread.m_keepRunning = true;
    thread.Resume();
    EXPECT_FALSE(thread.Wait(30));
    EXPECT_FALSE(thread.Wait(0));
    thread.m_keepRunning = false;
    EXPECT_TRUE(thread.Wait(5000));
}

TEST(CBasedThreadTest, ABoundedWaitEndsByTheClockWhenTheWaiterWasHeld)
{
    std::unique_ptr<CCountingThread> thread;
    const tagHeldWait held = HeldWait(
        [&] {
            thread = std::make_unique<CCountingThread>();
            thread->m_keepRunning = true;
            thread->Resume();
        },
        [&] { thread->Wait(400); }, [&] { thread.reset(); }, 100, 400);
    ASSERT_GE(held.tookMs, 0);
    // By the clock the wait ends once the child runs again (the bound has
    // passed by then); counted steps would go on for about 300 ms more.
    EXPECT_LT(held.tookMs, std::max(400L, held.continuedAtMs) + 150);
}

TEST(CBasedThreadTest, AnExceptionFromExecuteEndsTheThreadQuietly)
{
    CCountingThread thread(true);
    thread.Resume();
    EXPECT_TRUE(thread.Wait(5000));
    EXPECT_EQ(thread.runs, 1);
}

}  // namespace
