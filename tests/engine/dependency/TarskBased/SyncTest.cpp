#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "FailingCondInit.h"
#include "TarskBased/BaseException.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskTime.h"
#include "TarskBased/XEvent.h"
#include "TarskBased/XMutex.h"
#include "TarskRecord.h"

namespace {

TEST(XMutex, TimedLockAgainstAnotherHolderAndRecursion)
{
    CXMutex mutex;
    ASSERT_TRUE(mutex.Lock(0));
    EXPECT_TRUE(mutex.Lock(0));  // recursive for its holder
    struct Case {
        unsigned ms;
        uint64_t minMs;
    } cases[] = {{0, 0}, {30, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        bool got = true;
        uint64_t took = 0;
        std::thread other([&] {
            uint64_t start = TarskBased_GetTicks();
            got = mutex.Lock(c.ms);
            took = TarskBased_GetTicks() - start;
        });
        other.join();
        EXPECT_FALSE(got);
        EXPECT_GE(took, c.minMs);
    }
    mutex.Unlock();
    mutex.Unlock();
    bool got = false;
    std::thread other([&] {
        got = mutex.Lock(kTarskInfinite);
        mutex.Unlock();
    });
    other.join();
    EXPECT_TRUE(got);
}

TEST(CriticalSection, NullPointerIsRaisedAndScopedLockReleases)
{
    struct NullCase {
        const char* what;
        void (*call)();
    } cases[] = {
        {"delete", [] { delete_critical(nullptr); }},
        {"enter", [] { enter_critical(nullptr); }},
        {"leave", [] { leave_critical(nullptr); }},
        {"scoped", [] { CCriticalAutoLock lock(nullptr); }},
    };
    for (const NullCase& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (const CBaseException& e) {
            EXPECT_EQ(e.GetCode(), TarskBased::kErrBadPointer);
            EXPECT_STREQ(e.GetMsg(), "Bad pointer");
        }
    }

    void* cs = init_critical();
    { CCriticalAutoLock lock(cs); }
    bool got = false;
    std::thread other([&] {
        got = static_cast<CXMutex*>(cs)->Lock(0);
        if (got) leave_critical(cs);
    });
    other.join();
    EXPECT_TRUE(got);
    delete_critical(cs);
}

TEST(XEvent, FailedInitialisationIsRaisedWithTheSystemReason)
{
    CFailCondInit failing;
    // The call's name ends in ": " before the suffix, so two colons show.
    ExpectRaised([] { CXEvent event(false, false); }, TarskBased::kErrGeneral,
                 "pthread_cond_init: : errno: 12 Cannot allocate memory");
}

TEST(XEvent, ManualResetStaysSignalledUntilReset)
{
    CXEvent event(false, false);
    uint64_t start = TarskBased_GetTicks();
    EXPECT_FALSE(event.Wait(50));
    EXPECT_GE(TarskBased_GetTicks() - start, 45u);
    std::thread setter([&] { event.Set(); });  // not blocked by the earlier waiter
    setter.join();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(kTarskInfinite));
    EXPECT_TRUE(event.Wait(10));
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
}

TEST(XEvent, AutoResetReleasesOneWait)
{
    CXEvent event(true, false);
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));
    CXEvent initiallySet(true, true);
    EXPECT_TRUE(initiallySet.Wait(0));
    EXPECT_FALSE(initiallySet.Wait(0));
}

TEST(XEvent, AutoResetSetReleasesOneOfSeveralWaiters)
{
    CXEvent event(true, false);
    std::atomic<int> released{0};
    auto waiter = [&] {
        if (event.Wait(500)) ++released;
    };
    std::thread first(waiter);
    std::thread second(waiter);
    TarskBased_Sleep(50);
    event.Set();  // wakes both; the first through clears the event for the other
    first.join();
    second.join();
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(event.Wait(0));
}

TEST(XEvent, WaiterWakesWhenAnotherThreadSets)
{
    CXEvent event(false, false);
    std::atomic<bool> woke{false};
    std::thread waiter([&] { woke = event.Wait(kTarskInfinite); });
    TarskBased_Sleep(20);
    event.Set();
    waiter.join();
    EXPECT_TRUE(woke);
}

}  // namespace
