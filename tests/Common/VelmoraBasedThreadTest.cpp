#include "VelmoraBasedThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>

#include "VelmoraBasedSystem.h"

using namespace VelmoraBased;

namespace {

class CFunctionThread : public CVelmoraBasedThread {
public:
    explicit CFunctionThread(std::function<int()> body) : m_body(std::move(body)) {}
    // The body belongs to this class: the thread must be done before it goes.
    ~CFunctionThread() override
    {
        Resume();
        Wait(kVelmoraInfinite);
    }
    std::atomic<bool> executed{false};

protected:
    int Execute() override
    {
        executed = true;
        return m_body();
    }

private:
    std::function<int()> m_body;
};

TEST(VelmoraBasedThread, HeldUntilResumed)
{
    CFunctionThread thread([] { return 5; });
    EXPECT_TRUE(thread.IsSuspended());
    uint64_t start = velmora_getticks();
    EXPECT_FALSE(thread.Wait(100));
    EXPECT_GE(velmora_getticks() - start, 90u);
    unsigned code = 12345;
    EXPECT_FALSE(thread.GetExitCode(code));
    EXPECT_EQ(code, 12345u);
    EXPECT_FALSE(thread.executed);

    thread.Resume();
    EXPECT_FALSE(thread.IsSuspended());
    ASSERT_TRUE(thread.Wait(5000));
    EXPECT_TRUE(thread.executed);
    ASSERT_TRUE(thread.GetExitCode(code));
    EXPECT_EQ(code, 5u);
    EXPECT_NE(thread.GetThreadHandle(), pthread_t{});
}

TEST(VelmoraBasedThread, WhateverTheBodyRaisesEndsWithMinusOne)
{
    struct Case {
        const char* why;
        std::function<int()> body;
    } cases[] = {
        {"standard exception", []() -> int { throw std::runtime_error("network down"); }},
        {"thrown text, as the network workers end", []() -> int { throw "cancelled"; }},
        {"thrown number", []() -> int { throw 42; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CFunctionThread thread(c.body);
        thread.Resume();
        ASSERT_TRUE(thread.Wait(kVelmoraInfinite));
        unsigned code = 0;
        ASSERT_TRUE(thread.GetExitCode(code));
        EXPECT_EQ(static_cast<int>(code), -1);
    }
}

TEST(VelmoraBasedThread, TimedWaits)
{
    std::atomic<bool> release{false};
    CFunctionThread thread([&] {
        while (!release) velmora_sleep(1);
        return 0;
    });
    thread.Resume();
    uint64_t start = velmora_getticks();
    EXPECT_FALSE(thread.Wait(0));
    EXPECT_FALSE(thread.Wait(35));
    EXPECT_GE(velmora_getticks() - start, 35u);
    release = true;
    EXPECT_TRUE(thread.Wait(5000));
    EXPECT_TRUE(thread.Wait(0));
}

TEST(VelmoraBasedThread, DestroyedWithoutEverRunning)
{
    std::atomic<bool> ran{false};
    struct CNeverResumed : CVelmoraBasedThread {
        explicit CNeverResumed(std::atomic<bool>& r) : ran(r) {}
        int Execute() override
        {
            ran = true;
            return 0;
        }
        std::atomic<bool>& ran;
    };
    { CNeverResumed thread(ran); }  // must not hang in the join
    EXPECT_FALSE(ran);
}

}  // namespace
