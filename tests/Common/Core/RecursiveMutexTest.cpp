/*
 * Checks CRecursiveMutex's Lock(ms)/Unlock: the holder can lock again, another thread's timed Lock
 * fails no sooner than its wait, a waiter gets the mutex once it is released, and two threads
 * never increment at the same time.
 */
#include "Core/RecursiveMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Core/Clock.h"

namespace BaseCore {
namespace {

TEST(CoreRecursiveMutex, TimedLockAgainstAnotherHolderAndRecursion)
{
    CRecursiveMutex mutex;
    ASSERT_TRUE(mutex.Lock(0));
    EXPECT_TRUE(mutex.Lock(0));  // recursive for its holder
    struct Case {
        unsigned ms;
        uint64_t minMs;
    } cases[] = {{0, 0}, {30, 30}, {35, 35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        bool got = true;
        uint64_t took = 0;
        std::thread other([&] {
            CTickCounter clock;
            got = mutex.Lock(c.ms);
            took = clock.ElapsedMs();
        });
        other.join();
        EXPECT_FALSE(got);
        EXPECT_GE(took, c.minMs);
    }
    // Two unlocks match the two locks above; only after both does another thread's kInfinite Lock
    // succeed.
    mutex.Unlock();
    mutex.Unlock();
    bool got = false;
    std::thread other([&] {
        got = mutex.Lock(kInfinite);
        mutex.Unlock();
    });
    other.join();
    EXPECT_TRUE(got);
}

TEST(CoreRecursiveMutex, TimedLockGetsTheMutexOnceReleased)
{
    CRecursiveMutex mutex;
    ASSERT_TRUE(mutex.Lock(kInfinite));
    std::atomic<bool> got{false};
    std::thread other([&] {
        got = mutex.Lock(5000);
        if (got) mutex.Unlock();
    });
    // The sleep lets the other thread start waiting before the release. The 5000 ms bound stops a
    // broken mutex from hanging the test.
    Sleep(30);
    mutex.Unlock();
    other.join();
    EXPECT_TRUE(got);
}

TEST(CoreRecursiveMutex, Excludes)
{
    CRecursiveMutex mutex;
    int shared = 0;
    auto add = [&] {
        for (int i = 0; i < 10000; ++i) {
            mutex.Lock(kInfinite);
            mutex.Lock(kInfinite);  // recursive
            ++shared;
            mutex.Unlock();
            mutex.Unlock();
        }
    };
    std::thread a(add), b(add);
    a.join();
    b.join();
    // Two threads each add 10000; any lost update shows up as a smaller total.
    EXPECT_EQ(shared, 20000);
}

}  // namespace
}  // namespace BaseCore
