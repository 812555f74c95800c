/*
 * Exercises the pthreadx wrapper, which hands out threads, mutexes and condition objects as opaque
 * void* handles. A signal given before a wait is kept. A waiting thread wakes on a signal. Two
 * threads counting under one mutex lose no increment. Null handles are tolerated.
 */
#include "PthreadX.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

TEST(PthreadX, SignalGivenBeforeTheWaitIsKept)
{
    void* cond = pthreadx_cond_init();
    ASSERT_NE(cond, nullptr);
    // The signal comes before any waiter exists; the condition must remember it, or the next wait
    // would block the test for good.
    pthreadx_cond_signal(cond, 0);
    EXPECT_EQ(pthreadx_cond_wait(cond), 0) << "returns at once instead of sleeping";
    pthreadx_cond_destroy(cond);
}

struct tagHandshake {
    void* ready;
    void* done;
    std::atomic<int> woken{0};
};

int WaitThenAnswer(void* argument)
{
    // The thread routine and the test share the handshake: ready wakes this thread, done tells the
    // test that woken has been incremented.
    auto* shake = static_cast<tagHandshake*>(argument);
    pthreadx_cond_wait(shake->ready);
    ++shake->woken;
    pthreadx_cond_signal(shake->done, 0);
    return 0;
}

TEST(PthreadX, WaitingThreadWakesOnSignal)
{
    tagHandshake shake{pthreadx_cond_init(), pthreadx_cond_init()};
    void* thread = pthreadx_create(WaitThenAnswer, &shake);
    ASSERT_NE(thread, nullptr);
    // The short sleep gives the thread time to reach its wait, so a woken count above 0 here would
    // mean it woke without a signal.
    pthreadx_sleep(5);
    EXPECT_EQ(shake.woken, 0) << "nothing wakes the thread before the signal";
    pthreadx_cond_signal(shake.ready, 0);
    // Waiting on done, not on the thread, places the read of woken after the thread's increment.
    pthreadx_cond_wait(shake.done);
    EXPECT_EQ(shake.woken, 1);
    pthreadx_destroy(thread);
    pthreadx_cond_destroy(shake.ready);
    pthreadx_cond_destroy(shake.done);
}

struct tagShared {
    void* mutex;
    long counter = 0;
};

int CountUnderLock(void* argument)
{
    auto* shared = static_cast<tagShared*>(argument);
    for (int i = 0; i < 10000; ++i) {
        pthreadx_mutex_lock(shared->mutex);
        ++shared->counter;
        pthreadx_mutex_unlock(shared->mutex);
    }
    return 0;
}

TEST(PthreadX, MutexKeepsIncrementsApart)
{
    tagShared shared{pthreadx_mutex_init()};
    ASSERT_NE(shared.mutex, nullptr);
    void* first = pthreadx_create(CountUnderLock, &shared);
    void* second = pthreadx_create(CountUnderLock, &shared);
    // The counter is read only after both handles are destroyed, and the test expects that to have
    // ended both threads: 2 × 10000 gives 20000.
    pthreadx_destroy(first);
    pthreadx_destroy(second);
    EXPECT_EQ(shared.counter, 20000);
    pthreadx_mutex_destroy(shared.mutex);
}

TEST(PthreadX, NullHandlesAreIgnored)
{
    pthreadx_mutex_lock(nullptr);
    pthreadx_mutex_unlock(nullptr);
    pthreadx_mutex_destroy(nullptr);
    pthreadx_cond_signal(nullptr, 0);
    pthreadx_cond_destroy(nullptr);
    pthreadx_destroy(nullptr);
    // A null condition makes the wait return -1, and a null routine makes create return nullptr;
    // the other calls with null are expected to return without crashing.
    EXPECT_EQ(pthreadx_cond_wait(nullptr), -1);
    EXPECT_EQ(pthreadx_create(nullptr, nullptr), nullptr);
}

}  // namespace
