/*
 * Checks CEvent, built from (auto-reset, initially set). Wait(ms) returns true once the event is
 * signalled. A manual-reset event stays set until Reset, and an auto-reset one clears on the first
 * successful wait. A failed construction, forced through CFailCondInit, leaves an event that
 * reports why it failed and refuses every wait at once.
 */
#include "Core/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>

#include "Core/Clock.h"
#include "FailingCondInit.h"

namespace BaseCore {
namespace {

TEST(CoreEvent, ManualResetStaysSignalledUntilReset)
{
    CEvent event(false, false);
    ASSERT_TRUE(event.IsValid());
    CTickCounter clock;
    EXPECT_FALSE(event.Wait(50));
    // Allows 5 ms of slack below the 50 ms time-out.
    EXPECT_GE(clock.ElapsedMs(), 45u);
    std::thread setter([&] { event.Set(); });  // not blocked by the waiter that gave up
    setter.join();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(kInfinite));
    EXPECT_TRUE(event.Wait(10));
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
    EXPECT_TRUE(CEvent(false, true).Wait(0));
}

TEST(CoreEvent, AutoResetReleasesOneWait)
{
    CEvent event(true, false);
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));
    CEvent initiallySet(true, true);
    EXPECT_TRUE(initiallySet.Wait(0));
    EXPECT_FALSE(initiallySet.Wait(0));
}

TEST(CoreEvent, AutoResetSetReleasesOneOfSeveralWaiters)
{
    CEvent event(true, false);
    std::atomic<int> released{0};
    auto waiter = [&] {
        if (event.Wait(500)) ++released;
    };
    std::thread first(waiter);
    std::thread second(waiter);
    Sleep(50);
    event.Set();  // wakes both; the first through clears the event for the other
    first.join();
    second.join();
    // Exactly one of the two waiters got through; the other timed out.
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(event.Wait(0));
}

TEST(CoreEvent, ManualResetWakesEveryWaiter)
{
    CEvent event(false, false);
    std::atomic<int> woken{0};
    std::thread waiters[3];
    for (std::thread& t : waiters)
        t = std::thread([&] {
            if (event.Wait(kInfinite)) ++woken;
        });
    // The waiters get time to block first, though a late one would still find a manual-reset event
    // set.
    Sleep(20);
    event.Set();
    for (std::thread& t : waiters) t.join();
    EXPECT_EQ(woken, 3);
}

TEST(CoreEvent, FailedInitialisationStaysInvalidAndSaysWhy)
{
    std::unique_ptr<CEvent> made;
    {
        // While failing lives, the event's construction fails in pthread_cond_init with ENOMEM, as
        // the checks below show.
        CFailCondInit failing;
        made = std::make_unique<CEvent>(false, true);
    }
    CEvent& event = *made;
    EXPECT_FALSE(event.IsValid());
    EXPECT_STREQ(event.GetFailedCall(), "pthread_cond_init");
    EXPECT_EQ(event.GetError(), ENOMEM);
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    CTickCounter clock;
    // An invalid event returns false at once, even after Set.
    EXPECT_FALSE(event.Wait(1000));  // at once, not after the time-out
    EXPECT_LT(clock.ElapsedMs(), 500u);
    event.Reset();
    EXPECT_FALSE(event.Wait(kInfinite));
}

}  // namespace
}  // namespace BaseCore
