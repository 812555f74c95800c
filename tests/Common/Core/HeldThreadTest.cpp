#include "Core/HeldThread.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Core/Clock.h"

namespace {

// While set, every condition wait of the process lingers a moment before it
// sleeps, its mutex still held.
std::atomic<bool> g_lingeringWaits{false};
constexpr unsigned kLingerMs = 20;
constexpr unsigned kActAfterMs = 5;

template <typename Real>
Real NextDefinition(const char* name)
{
    return reinterpret_cast<Real>(dlsym(RTLD_NEXT, name));
}

void Linger()
{
    if (g_lingeringWaits) std::this_thread::sleep_for(std::chrono::milliseconds(kLingerMs));
}

}  // namespace

extern "C" int pthread_cond_wait(pthread_cond_t* cond, pthread_mutex_t* mutex)
{
    using Real = int (*)(pthread_cond_t*, pthread_mutex_t*);
    static const Real real = NextDefinition<Real>("pthread_cond_wait");
    Linger();
    return real(cond, mutex);
}

extern "C" int pthread_cond_clockwait(pthread_cond_t* cond, pthread_mutex_t* mutex, clockid_t clock,
                                      const struct timespec* until)
{
    using Real = int (*)(pthread_cond_t*, pthread_mutex_t*, clockid_t, const struct timespec*);
    static const Real real = NextDefinition<Real>("pthread_cond_clockwait");
    Linger();
    return real(cond, mutex, clock, until);
}

namespace BaseCore {
namespace {

class CLingeringWaits {
public:
    CLingeringWaits() { g_lingeringWaits = true; }
    ~CLingeringWaits() { g_lingeringWaits = false; }
    CLingeringWaits(const CLingeringWaits&) = delete;
    CLingeringWaits& operator=(const CLingeringWaits&) = delete;
};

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
    // A 10-ms poll makes nearly every cycle last a poll or more; a loaded
    // machine slows many cycles too (half of them on a machine running three
    // times as many threads as it has cores), but not the fastest fifth.
    constexpr int kCycles = 200;
    constexpr unsigned kPollMs = 10;
    std::vector<unsigned> cycleMs;
    for (int i = 0; i < kCycles; ++i) {
        CTickCounter clock;
        CHeldThread thread([] { return 0; });
        ASSERT_TRUE(thread.Start());
        thread.Resume();
        ASSERT_TRUE(thread.Wait(kInfinite));
        cycleMs.push_back(static_cast<unsigned>(clock.ElapsedMs()));
    }
    constexpr int kFastestFifth = kCycles / 5;
    std::nth_element(cycleMs.begin(), cycleMs.begin() + kFastestFifth, cycleMs.end());
    EXPECT_LT(cycleMs[kFastestFifth], kPollMs / 2)
        << "the fastest fifth of the starts, releases and ends took that long";
}

// A release or an end that lands between a waiter's look at its flag and its
// sleep must still wake it. The waits are made to linger there, their mutex
// held, while the other side acts: a flag set without that mutex is then
// missed every time. Each wait is bounded, so a lost wake-up shows as a wait
// that ran its whole budget, and a second release frees a thread still held.
TEST(CoreHeldThread, AReleaseOrEndWhileTheOtherSideGoesToSleepIsNotLost)
{
    constexpr int kCycles = 20;
    constexpr unsigned kBudgetMs = 2000;
    const CLingeringWaits lingering;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        CHeldThread thread([] {
            Sleep(kActAfterMs);  // ends while the owner lingers in its wait
            return 0;
        });
        ASSERT_TRUE(thread.Start());
        Sleep(kActAfterMs);  // releases while the thread lingers in its wait
        thread.Resume();
        CTickCounter wait;
        const bool ended = thread.Wait(kBudgetMs);
        const bool lost = wait.ElapsedMs() >= kBudgetMs;
        if (!ended) {
            thread.Resume();
            ASSERT_TRUE(thread.Wait(kBudgetMs));
        }
        ASSERT_FALSE(lost) << "a wake-up was lost in cycle " << cycle << (ended ? " (the end)" : " (the release)");
    }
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
