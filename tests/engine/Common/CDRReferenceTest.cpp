/*
 * Checks CDRReference counting: a new object starts at 1, AddRef and Release return the new count,
 * and at zero BeforeDestroy runs once before the destructor deletes the object. Free destroys the
 * object whatever the count. Observer lives on the test's stack, so its atomics can still be read
 * after the object is gone. Two threaded tests check that concurrent adds and releases keep the
 * count exact and that racing last releases destroy only once.
 */
#include "Common/CDRReference.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "DataRecoveryCommon/IDRUnknown.h"

namespace NORV {
namespace {

// Atomic because several threads update it and hooks may run on any of them.
struct Observer {
    std::atomic<int> hooks{0};
    std::atomic<int> destroyed{0};
    std::atomic<bool> hookSawWholeObject{false};
};

class CCounted : public IDRUnknown, public CDRReference {
public:
    explicit CCounted(Observer& observer) : m_observer(observer) {}
    ~CCounted() override { ++m_observer.destroyed; }
    void* GetInterface(const char* name) override { return FindInterface(name, this, this); }

protected:
    // Reads the sentinel and the destructor count, so true means the hook ran while the object was
    // still whole and before its destructor.
    void BeforeDestroy() override
    {
        ++m_observer.hooks;
        m_observer.hookSawWholeObject = m_observer.destroyed == 0 && m_alive == 0x5A5A;
    }

private:
    Observer& m_observer;
    // Sentinel value that the hook reads to tell whether the object is still intact.
    int m_alive = 0x5A5A;
};

TEST(CDRReference, CountsFromOneAndDestroysAtZero)
{
    Observer observer;
    CCounted* object = new CCounted(observer);
    EXPECT_EQ(object->GetCount(), 1);
    EXPECT_EQ(object->AddRef(), 2);
    EXPECT_EQ(object->GetCount(), 2);
    EXPECT_EQ(object->Release(), 1);
    EXPECT_EQ(observer.destroyed, 0);
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(observer.destroyed, 1);
    EXPECT_EQ(observer.hooks, 1);
    EXPECT_TRUE(observer.hookSawWholeObject);
}

TEST(CDRReference, FreeDestroysWhateverTheCount)
{
    Observer observer;
    CCounted* object = new CCounted(observer);
    object->AddRef();
    object->AddRef();
    // With a count of 3, Free still destroys the object, running both the hook and the destructor
    // exactly once.
    object->Free();
    EXPECT_EQ(observer.destroyed, 1);
    EXPECT_EQ(observer.hooks, 1);
}

TEST(CDRReference, CountIsReachedThroughTheInterfaceName)
{
    Observer observer;
    IDRUnknown* object = new CCounted(observer);
    // The lookup must give the same address as dynamic_cast, meaning the IDRReference subobject
    // rather than the IDRUnknown pointer.
    auto* reference = static_cast<IDRReference*>(object->GetInterface("IDRReferenceInterface"));
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference, dynamic_cast<IDRReference*>(object));
    EXPECT_EQ(reference->GetCount(), 1);
    EXPECT_EQ(reference->Release(), 0);
    EXPECT_EQ(observer.destroyed, 1);
}

TEST(CDRReference, ManyThreadsAddAndReleaseWithoutLosingCounts)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    Observer observer;
    CCounted* object = new CCounted(observer);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each round adds two references and releases two, so the test's own reference keeps the
        // count at 1 or above; with 8 threads × 20000 rounds, any lost update leaves a final count
        // other than 1.
        threads.emplace_back([object] {
            for (int i = 0; i < kRounds; ++i) {
                object->AddRef();
                object->AddRef();
                object->Release();
                object->Release();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(object->GetCount(), 1);
    EXPECT_EQ(observer.destroyed, 0);
    object->Release();
    EXPECT_EQ(observer.destroyed, 1);
}

TEST(CDRReference, ConcurrentLastReleasesDestroyExactlyOnce)
{
    constexpr int kThreads = 8;
    for (int round = 0; round < 50; ++round) {
        Observer observer;
        CCounted* object = new CCounted(observer);
        // Raises the count to 8, one per thread; the go flag releases all threads together so
        // their Release calls race, and exactly one must return 0, repeated over 50 rounds.
        for (int i = 1; i < kThreads; ++i) object->AddRef();
        std::atomic<bool> go{false};
        std::atomic<int> zeros{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                while (!go) std::this_thread::yield();
                if (object->Release() == 0) ++zeros;
            });
        }
        go = true;
        for (std::thread& thread : threads) thread.join();
        ASSERT_EQ(observer.destroyed, 1);
        ASSERT_EQ(observer.hooks, 1);
        ASSERT_EQ(zeros, 1);
    }
}

}  // namespace
}  // namespace NORV
