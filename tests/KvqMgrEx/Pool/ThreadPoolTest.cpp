/*
 * Exercises the C pool tp_pool and the C++ CThreadPool. tagGate jobs block their worker on a
 * condition variable until Open, so a test can look at the busy flags and the worker count while
 * the jobs are held. Count reads curCount under the pool's own mutex, and WaitForCount polls it.
 * The tp_pool tests cover which worker takes a job, growth past the starting count and retirement
 * back to it, a submitter that blocks at the maximum, and destroy waiting for running and already
 * handed-over jobs.
 */
#include "ThreadPool.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "CThreadPool.h"
#include "FakeNetworkAccess.h"

namespace {

// Jobs that hold their worker until the gate opens.
struct tagGate {
    // Guards open, entered and finished; changed is notified on every change to them.
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    int entered = 0;
    int finished = 0;

    // Each job counts itself in and notifies, so WaitEntered wakes. It then sleeps until open is
    // set, so finished counts only the jobs that got past the gate.
    static void Job(void* argument)
    {
        auto* gate = static_cast<tagGate*>(argument);
        std::unique_lock<std::mutex> hold(gate->lock);
        ++gate->entered;
        gate->changed.notify_all();
        gate->changed.wait(hold, [gate] { return gate->open; });
        ++gate->finished;
    }
    // Gives up after 10 seconds and returns false, so a stuck pool fails the ASSERT instead of
    // hanging the test.
    bool WaitEntered(int count)
    {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, std::chrono::seconds(10), [&] { return entered >= count; });
    }
    void Open()
    {
        // open is set under the lock before notify_all, so a job checking its predicate cannot
        // miss the change.
        std::lock_guard<std::mutex> hold(lock);
        open = true;
        changed.notify_all();
    }
};

int Count(tp_pool* pool)
{
    // curCount is changed by the pool's threads, so it is read under the pool's own lock.
    pthread_mutex_lock(&pool->lock);
    int count = pool->curCount;
    pthread_mutex_unlock(&pool->lock);
    return count;
}

bool WaitForCount(tp_pool* pool, int count)
{
    // Polls at most 200 times, 50 ms apart (about 10 seconds), then reports whether the count
    // matched.
    for (int i = 0; i < 200 && Count(pool) != count; ++i) usleep(50 * 1000);
    return Count(pool) == count;
}

TEST(ThreadPoolTest, FirstIdleWorkerTakesTheJob)
{
    tp_pool* pool = creat_thread_pool(4, 64);
    ASSERT_NE(nullptr, pool);
    ASSERT_TRUE(pool->init(pool));
    // init has started four workers, matching the first argument.
    EXPECT_EQ(4, Count(pool));
    tagGate gate;
    ASSERT_TRUE(pool->process_job(pool, tagGate::Job, &gate));
    ASSERT_TRUE(gate.WaitEntered(1));
    // The job went to the first worker in the list while the second stayed idle.
    EXPECT_TRUE(pool->head->busy.load());
    EXPECT_FALSE(pool->head->next->busy.load());
    gate.Open();
    pool->destroy(pool);
    // destroy returned only after the gated job finished.
    EXPECT_EQ(1, gate.finished);
}

TEST(ThreadPoolTest, FifthJobGrowsAndIdleWorkersRetire)
{
    tp_pool* pool = creat_thread_pool(4, 64);
    ASSERT_NE(nullptr, pool);
    // Set before init so the manager checks every 100 ms, which keeps the wait for retirement
    // short.
    pool->managePeriodMs = 100;
    ASSERT_TRUE(pool->init(pool));
    tagGate gate;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(pool->process_job(pool, tagGate::Job, &gate));
    ASSERT_TRUE(gate.WaitEntered(5));
    // Five jobs are held at once with four workers, so one worker was added.
    EXPECT_EQ(5, Count(pool));
    gate.Open();
    // Back at the minimum once the fifth worker is idle; never below it.
    EXPECT_TRUE(WaitForCount(pool, 4));
    // Three more 100 ms periods pass and the count stays at 4.
    usleep(300 * 1000);
    EXPECT_EQ(4, Count(pool));
    pool->destroy(pool);
}

TEST(ThreadPoolTest, AtTheMaximumAJobWaitsForAnIdleWorker)
{
    // The manager never retires a worker here: the waiting job must take one that went idle.
    tp_pool* pool = creat_thread_pool(2, 2);
    ASSERT_NE(nullptr, pool);
    ASSERT_TRUE(pool->init(pool));
    tagGate gate;
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(pool->process_job(pool, tagGate::Job, &gate));
    ASSERT_TRUE(gate.WaitEntered(2));
    std::atomic<bool> third{false};
    // process_job blocks while both workers are held, so it runs on its own thread. After 200 ms
    // third is still false.
    std::thread submitter([&] { third = pool->process_job(pool, tagGate::Job, &gate); });
    usleep(200 * 1000);
    EXPECT_FALSE(third.load());
    // Opening the gate frees a worker and the blocked process_job returns true. Its job finds open
    // already set, so it finishes too: 3 in all.
    gate.Open();
    submitter.join();
    EXPECT_TRUE(third.load());
    pool->destroy(pool);
    EXPECT_EQ(3, gate.finished);
}

TEST(ThreadPoolTest, DestroyWaitsForTheRunningJob)
{
    tp_pool* pool = creat_thread_pool(2, 4);
    ASSERT_TRUE(pool->init(pool));
    tagGate gate;
    ASSERT_TRUE(pool->process_job(pool, tagGate::Job, &gate));
    ASSERT_TRUE(gate.WaitEntered(1));
    // Opens the gate 100 ms later, while destroy is already waiting on the held job.
    std::thread opener([&] {
        usleep(100 * 1000);
        gate.Open();
    });
    pool->destroy(pool);
    EXPECT_EQ(1, gate.finished);
    opener.join();
}

TEST(ThreadPoolTest, AJobHandedOverBeforeDestroyStillRuns)
{
    std::atomic<int> ran{0};
    // Fifty rounds with a single worker, each destroyed right after the hand-over. After every
    // destroy the job must already have run.
    for (int round = 0; round < 50; ++round) {
        tp_pool* pool = creat_thread_pool(1, 1);
        ASSERT_TRUE(pool->init(pool));
        ASSERT_TRUE(pool->process_job(
            pool, [](void* counter) { ++*static_cast<std::atomic<int>*>(counter); }, &ran));
        pool->destroy(pool);
        ASSERT_EQ(round + 1, ran.load());
    }
}

TEST(CThreadPoolTest, KeepsFourNetworkObjectsInOrder)
{
    std::atomic<int> released{0};
    {
        // Five objects are added and one is released at once. GetNetwork then returns the kept
        // ones oldest first, and a null add changes nothing.
        CThreadPool pool(1, 2);
        INetworkAccess* objects[5];
        for (auto& object : objects) object = new CFakeNetworkAccess(released);
        for (auto* object : objects) pool.AddNetwork(object);
        EXPECT_EQ(1, released.load());
        pool.AddNetwork(nullptr);
        EXPECT_EQ(objects[0], pool.GetNetwork());
        EXPECT_EQ(objects[1], pool.GetNetwork());
        pool.AddNetwork(objects[0]);
        pool.AddNetwork(objects[1]);
    }
    // The two objects taken out are added back, so the pool again holds four. Its destructor
    // releases those four, which with the earlier one makes 5.
    EXPECT_EQ(5, released.load());
}

}  // namespace
