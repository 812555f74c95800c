// The entry points of libKvqMgrEx.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "KvqMgrEx.h"
#include "TestFolder.h"
#include "VelmoraBasedCipher.h"

namespace {

using Clock = std::chrono::steady_clock;

// A port on 127.0.0.1 where nothing listens: every attempt fails at once.
int ClosedPort()
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(listener);
    return port;
}

std::string Line(const char* key, const std::string& plain)
{
    return std::string(key) + "=" +
           VelmoraBased::velmora_encode(plain.data(), static_cast<int>(plain.size()), "code", 0) + "\n";
}

// What a task's callback saw of the data track while the uninit ran.
struct tagCallbackView {
    std::atomic<bool> entered{false};
    std::atomic<bool> sawNull{false};

    static bool Look(void* context, void*, void* data)
    {
        auto* view = static_cast<tagCallbackView*>(context);
        if (data != nullptr) static_cast<IKVQData*>(data)->Release();
        view->entered = true;
        const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < giveUp && !view->sawNull) {
            view->sawNull = DataTrackObject() == nullptr;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
};

TEST(KvqMgrExportsTest, UninitWithoutInitAndNullArguments)
{
    KVQGlobalUninit();
    KVQGlobalUninit();
    EXPECT_FALSE(KVQGlobalInit("x.ini", "code", "device", nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(KVQGlobalInit(nullptr, "code", "device", "4", nullptr, nullptr, nullptr));
    EXPECT_EQ(nullptr, DataTrackObject());
    EXPECT_EQ(nullptr, KVQRecordObject());
    EXPECT_EQ(nullptr, KVQObject());
}

TEST(KvqMgrExportsTest, InitAndUninitTwiceInARow)
{
    CTestFolder folder;
    std::string path = folder.Write("kvq.ini", "");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(KVQGlobalInit(path.c_str(), "code", "device", "4", nullptr, nullptr, nullptr));
        IKVQRecord* record = KVQRecordObject();
        ASSERT_NE(nullptr, record);
        ASSERT_NE(nullptr, DataTrackObject());
        ASSERT_NE(nullptr, KVQObject());
        // A second call keeps what exists.
        EXPECT_TRUE(KVQGlobalInit("other.ini", "other", "other", "4", nullptr, nullptr, nullptr));
        EXPECT_EQ(record, KVQRecordObject());
        // No host configured: a task is made and fails without reaching anyone.
        IKVQTask* task = DataTrackObject()->DTLoginReport("a", "b", "c", "d", "e", "f");
        if (task != nullptr) task->Release();
        KVQGlobalUninit();
        EXPECT_EQ(nullptr, DataTrackObject());
        EXPECT_EQ(nullptr, KVQRecordObject());
        EXPECT_EQ(nullptr, KVQObject());
        KVQGlobalUninit();
    }
}

// A callback still running on a worker while the uninit waits for it must
// not be handed an object that is about to go: the accessors answer null as
// soon as the uninit has begun.
TEST(KvqMgrExportsTest, AccessorsAnswerNullOnceTheUninitHasBegun)
{
    CTestFolder folder;
    const std::string path =
        folder.Write("kvq.ini", "[DT_GLOBAL]\n" + Line("1", "127.0.0.1") + Line("2", std::to_string(ClosedPort())) +
                                    Line("4", "true") + "[DT_URL]\n" + Line("2", "/login"));
    ASSERT_TRUE(KVQGlobalInit(path.c_str(), "code", "device", "4", nullptr, nullptr, nullptr));
    IKVQTask* task = DataTrackObject()->DTLoginReport("a", "b", "c", "d", "e", "f");
    ASSERT_NE(nullptr, task);
    tagCallbackView view;
    task->SetCallback2(&view, &tagCallbackView::Look);
    ASSERT_TRUE(task->Start());
    for (int waited = 0; waited < 10000 && !view.entered; waited += 5) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(view.entered);
    KVQGlobalUninit();  // waits for the callback
    EXPECT_TRUE(view.sawNull);
    task->Release();
}

}  // namespace
