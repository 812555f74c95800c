// Timed locks, recursion and the event's waits are the shared core's
// (tests/Common/Core/RecursiveMutexTest.cpp, EventTest.cpp); here is what
// this library adds.
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <memory>
#include <thread>

#include "FailingCondInit.h"
#include "VelmoraBasedSystem.h"
#include "XVelmoraEvent.h"
#include "XVelmoraMutex.h"

using namespace VelmoraBased;

namespace {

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
