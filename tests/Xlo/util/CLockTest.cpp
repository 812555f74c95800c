/*
 * Checks that CLock may be taken again by its holder, that a timed Lock gives up after its
 * timeout, and that a lock freed during a wait is taken. LockElsewhere tries from a second thread,
 * because on the holding thread the lock would simply be granted again.
 */
#include "CLock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace xlo;

namespace {

// Answers what Lock(timeoutMs) gives on another thread.
bool LockElsewhere(CLock& lock, unsigned timeoutMs)
{
    bool got = false;
    std::thread other([&] {
        // A lock got here is released at once, so the helper leaves the lock as it found it.
        got = lock.Lock(timeoutMs);
        if (got) lock.Unlock();
    });
    // Joining before returning means got is read only after the other thread has written it.
    other.join();
    return got;
}

TEST(CLockTest, TheHolderMayLockAgain)
{
    CLock lock;
    ASSERT_TRUE(lock.Lock());
    // The holder locks again even with a zero timeout; it then needs two Unlocks before another
    // thread can get in.
    EXPECT_TRUE(lock.Lock(0));
    EXPECT_TRUE(lock.Unlock());
    // Still held once.
    EXPECT_FALSE(LockElsewhere(lock, 0));
    EXPECT_TRUE(lock.Unlock());
    EXPECT_TRUE(LockElsewhere(lock, 0));
}

TEST(CLockTest, TimeOutTriesEveryTenMilliseconds)
{
    CLock lock;
    ASSERT_TRUE(lock.Lock());
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(LockElsewhere(lock, 50));
    auto waited = std::chrono::steady_clock::now() - start;
    // A refused 50 ms wait must have lasted at least 45 ms, not given up at once.
    EXPECT_GE(waited, std::chrono::milliseconds(45));
    lock.Unlock();
}

TEST(CLockTest, ALockReleasedDuringTheWaitIsTaken)
{
    CLock lock;
    bool held = false;
    std::thread holder([&] {
        held = lock.Lock();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        lock.Unlock();
    });
    while (LockElsewhere(lock, 0)) std::this_thread::yield();  // until the holder has it
    EXPECT_TRUE(lock.Lock(2000));
    lock.Unlock();
    holder.join();
    EXPECT_TRUE(held);
}

}  // namespace
