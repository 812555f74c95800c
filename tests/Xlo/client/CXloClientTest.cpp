// The client's release: the quit message goes last into the queue, a
// running sender gets the time to take it, and nothing is left behind.
#include "CXloClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace xlo;

// What the fake senders saw, read after the client is gone.
struct SenderLog {
    std::vector<std::vector<uint8_t>> taken;
    bool stopped = false;
    bool stoppedWithQueueEmpty = false;
};
SenderLog g_log;

// Takes one entry every 10 ms until stopped.
class CTakingSender : public IXloSender {
public:
    explicit CTakingSender(CMessageQueue& queue) : m_queue(queue), m_thread([this] { Run(); }) {}
    ~CTakingSender() override
    {
        g_log.stoppedWithQueueEmpty = m_queue.IsEmpty();
        m_stop = true;
        m_thread.join();
        g_log.stopped = true;
    }
    bool IsRunning() const override { return !m_stop; }

private:
    void Run()
    {
        while (!m_stop) {
            if (std::optional<std::vector<uint8_t>> entry = m_queue.Pop()) g_log.taken.push_back(*entry);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    CMessageQueue& m_queue;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A sender whose process is gone: it takes nothing and has ended.
class CEndedSender : public IXloSender {
public:
    ~CEndedSender() override { g_log.stopped = true; }
    bool IsRunning() const override { return false; }
};

std::unique_ptr<IXloSender> MakeTaking(CMessageQueue& queue) { return std::make_unique<CTakingSender>(queue); }
std::unique_ptr<IXloSender> MakeEnded(CMessageQueue&) { return std::make_unique<CEndedSender>(); }
std::unique_ptr<IXloSender> MakeNone(CMessageQueue&) { return nullptr; }

class CXloClientTest : public ::testing::Test {
protected:
    void SetUp() override { g_log = SenderLog(); }
    void TearDown() override { CXloClient::SetSenderFactory(nullptr); }
};

TEST_F(CXloClientTest, ReleaseLetsTheSenderTakeEverythingAndTheQuitMessageLast)
{
    CXloClient::SetSenderFactory(&MakeTaking);
    {
        CXloClient client;
        client.GetQueue().Push(CMessageQueue::MakeEntry({'a'}));
        client.GetQueue().Push(CMessageQueue::MakeEntry({'b'}));
    }
    ASSERT_EQ(g_log.taken.size(), 3u);
    EXPECT_EQ(g_log.taken.back(), CMessageQueue::MakeQuitEntry());
    EXPECT_TRUE(g_log.stopped);
    EXPECT_TRUE(g_log.stoppedWithQueueEmpty);
}

TEST_F(CXloClientTest, EndedSenderIsNotWaitedFor)
{
    CXloClient::SetSenderFactory(&MakeEnded);
    const auto start = std::chrono::steady_clock::now();
    {
        CXloClient client;
        for (int i = 0; i < 150; ++i) client.GetQueue().Push(CMessageQueue::MakeEntry({'x'}));
        EXPECT_EQ(client.GetQueue().Size(), CMessageQueue::kMaxEntries);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(g_log.stopped);
}

TEST_F(CXloClientTest, WithoutSenderTheClientOnlyQueues)
{
    CXloClient client;
    EXPECT_EQ(client.GetQueue().Push(CMessageQueue::MakeEntry({'x'})), eQueuePush::Queued);
    EXPECT_EQ(client.GetQueue().Size(), 1u);
}

TEST_F(CXloClientTest, SenderThatCannotStartFailsTheClient)
{
    CXloClient::SetSenderFactory(&MakeNone);
    EXPECT_THROW(CXloClient client, std::runtime_error);
}

}  // namespace
