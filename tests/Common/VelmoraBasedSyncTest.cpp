#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <memory>
#include <thread>

#include "VelmoraBasedSystem.h"
#include "XVelmoraEvent.h"
#include "FailingCondInit.h"
#include "XVelmoraMutex.h"

using namespace VelmoraBased;

namespace {

TEST(XVelmoraMutex, TimedLockAgainstAnotherHolderAndRecursion)
{
    CXVelmoraMutex mutex;
    ASSERT_TRUE(mutex.Lock(0));
    EXPECT_TRUE(mutex.Lock(0));  // recursive for its holder
    struct Case {
        unsigned ms;
        uint64_t minMs;
    } cases[] = {{0, 0}, {35, 35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        bool got = true;
        uint64_t took = 0;
        std::thread other([&] {
            uint64_t start = velmora_getticks();
            got = mutex.Lock(c.ms);
            took = velmora_getticks() - start;
        });
        other.join();
        EXPECT_FALSE(got);
        EXPECT_GE(took, c.minMs);
    }
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_TRUE(mutex.Unlock());
    bool got = false;
    std::thread other([&] {
        got = mutex.Lock(kVelmoraInfinite);
        mutex.Unlock();
    });
    other.join();
    EXPECT_TRUE(got);
}

TEST(XVelmoraMutex, TimedLockGetsTheMutexOnceReleased)
{
    CXVelmoraMutex mutex;
    ASSERT_TRUE(mutex.Lock(kVelmoraInfinite));
    std::atomic<bool> got{false};
    std::thread other([&] {
        got = mutex.Lock(5000);
        if (got) mutex.Unlock();
    });
    velmora_sleep(30);
    mutex.Unlock();
    other.join();
    EXPECT_TRUE(got);
}

TEST(VelmoraCriticalSection, ScopedLocksExcludeAndRelease)
{
    void* cs = velmora_init_critical();
    ASSERT_NE(cs, nullptr);
    int shared = 0;
    auto add = [&] {
        for (int i = 0; i < 10000; ++i) {
            CVelmoraCriticalAutoLock lock(cs);
            CVelmoraCriticalAutoLock again(cs);  // recursive
            ++shared;
        }
    };
    std::thread a(add), b(add);
    a.join();
    b.join();
    EXPECT_EQ(shared, 20000);

    // Nothing is left held: another thread takes it at once.
    bool got = false;
    std::thread probe([&] {
        got = static_cast<CXVelmoraMutex*>(cs)->Lock(0);
        if (got) velmora_leave_critical(cs);
    });
    probe.join();
    EXPECT_TRUE(got);
    velmora_delete_critical(cs);

    CXVelmoraMutex mutex;
    {
        CXVelmoraMutexAutoLock lock(&mutex);
        std::thread blocked([&] { got = mutex.Lock(0); });
        blocked.join();
        EXPECT_FALSE(got);
    }
    std::thread released([&] {
        got = mutex.Lock(0);
        if (got) mutex.Unlock();
    });
    released.join();
    EXPECT_TRUE(got);
}

TEST(XVelmoraEvent, ManualReset)
{
    CXVelmoraEvent event(false, false);
    uint64_t start = velmora_getticks();
    EXPECT_FALSE(event.Wait(50));
    EXPECT_GE(velmora_getticks() - start, 50u);
    std::thread setter([&] { event.Set(); });  // not blocked by the waiter that gave up
    setter.join();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(kVelmoraInfinite));
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
    EXPECT_TRUE(CXVelmoraEvent(false, true).Wait(0));
}

TEST(XVelmoraEvent, AutoReset)
{
    CXVelmoraEvent event(true, false);
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));
}

TEST(XVelmoraEvent, WakesEveryWaiter)
{
    CXVelmoraEvent event(false, false);
    std::atomic<int> woken{0};
    std::thread waiters[3];
    for (std::thread& t : waiters) t = std::thread([&] {
        if (event.Wait(kVelmoraInfinite)) ++woken;
    });
    velmora_sleep(20);
    event.Set();
    for (std::thread& t : waiters) t.join();
    EXPECT_EQ(woken, 3);
}

TEST(XVelmoraEvent, FailedInitialisationStaysInvalid)
{
    std::unique_ptr<CXVelmoraEvent> made;
    {
        CFailCondInit failing;
        made = std::make_unique<CXVelmoraEvent>(false, true);
    }
    CXVelmoraEvent& event = *made;
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    uint64_t start = velmora_getticks();
    EXPECT_FALSE(event.Wait(1000));  // at once, not after the time-out
    EXPECT_LT(velmora_getticks() - start, 500u);
    event.Reset();
    EXPECT_FALSE(event.Wait(kVelmoraInfinite));
}

}  // namespace
