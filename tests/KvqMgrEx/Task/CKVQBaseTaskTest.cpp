/*
 * Checks the task base shared by the GET and POST protocol tasks: the static tables that turn
 * server codes, text or integer, into result codes, the token header line and the credential
 * check, and how ParseData splits a reply into a code, a message and data. It also follows a
 * task's life on a thread pool against the fixture's HTTPS server. Two small subclasses supply
 * ParseRes. RunToEnd sets the connection, pool and callback before Start and then blocks on the
 * callback record, so each run test reads the code the callback received.
 */
#include <gtest/gtest.h>

#include <json/json.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "CKVQGetProtocolTask.h"
#include "CKVQPostProtocolTask.h"
#include "CThreadPool.h"
#include "KvqHttpsFixture.h"

namespace {

// A JSON POST whose data, when needed, must be an object with a text "value".
class CTestPostTask : public CKVQPostProtocolTask {
public:
    // needData makes a reply without readable data fail, and integerCodes switches the task to
    // numeric server codes; the body is always an empty JSON object sent as JSON.
    explicit CTestPostTask(bool needData, bool integerCodes = false)
        : CKVQPostProtocolTask(needData, "127.0.0.1", 0, "/echo", "/v1", true, "uc-appCode: app\r\n")
    {
        if (integerCodes) UseIntegerCodes();
        SetPostJson(true);
        SetJsonBody("{}");
    }
    // Receives the reply's data member; anything but an object with a string "value" goes through
    // FailInvalid and returns false, which the parse tests see as code 17.
    bool ParseRes(Json::Value& data) override
    {
        if (!data.isObject() || !data["value"].isString()) {
            FailInvalid();
            return false;
        }
        value = data["value"].asString();
        return true;
    }
    std::string value;
};

class CTestGetTask : public CKVQGetProtocolTask {
public:
    // ParseRes accepts any data, so only the reply's code decides this task's result.
    explicit CTestGetTask(const std::string& url) : CKVQGetProtocolTask(false, true, "uc-appCode: app\r\n")
    {
        SetUrl(url);
    }
    bool ParseRes(Json::Value&) override { return true; }
};

// Any text outside the table, the empty text included, falls to 31, and both timeout texts share
// 20.
TEST(CKVQBaseTaskCodesTest, TextCodes)
{
    struct Case {
        const char* text;
        int code;
    } cases[] = {
        {"server.success", 16},
        {"server.code.invalid.fail", 24},
        {"server.auth.tokenTimeout", 20},
        {"server.auth.sessionTimeout", 20},
        {"business.quantityLimit.video", 32},
        {"business.capacityLimit.video", 33},
        {"server.other", 31},
        {"", 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.code, CKVQBaseTask::NetworkErrorCodeToKVQErrorCode(c.text));
    }
}

// The pairs pin range edges: 1003 and 1199 share 1001's code while 1002 does not, 1200, 1201 and
// 1202 each differ, 2001 through 2999 give 22 except 2100, 2200 and 2201, and numbers outside
// every range, such as 99 and -1, give 31.
TEST(CKVQBaseTaskCodesTest, IntegerCodes)
{
    const int cases[][2] = {
        {0, 16},    {1001, 19}, {1002, 25}, {1003, 19}, {1199, 19}, {1200, 20}, {1201, 21},
        {1202, 31}, {1300, 26}, {1404, 24}, {2001, 22}, {2100, 27}, {2200, 29}, {2201, 30},
        {2500, 22}, {2999, 22}, {3000, 31}, {3100, 28}, {99, 31},   {-1, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(c[1], CKVQBaseTask::NetworkErrorCodeToKVQErrorCode(c[0]));
    }
}

// A token holding CR or LF would end the header line early and start another one, so any line
// break makes the whole answer empty rather than a partial line.
TEST(CKVQBaseTaskCodesTest, TokenLineRefusesLineBreaks)
{
    EXPECT_EQ("uc-token: abc\r\n", CKVQBaseTask::GetAcceptHeader("abc"));
    EXPECT_EQ("", CKVQBaseTask::GetAcceptHeader("abc\r\nHost: evil"));
    EXPECT_EQ("", CKVQBaseTask::GetAcceptHeader("abc\n"));
}

// Either a non-empty uc-appCode value or a uc-token line counts, but the name must start the line,
// so "x-uc-token" does not.
TEST(CKVQBaseTaskCodesTest, CredentialsAreTheTokenAndTheApplicationCode)
{
    struct Case {
        const char* why;
        const char* lines;
        bool carries;
    };
    const Case cases[] = {
        {"the application code", "uc-appCode: app\r\n", true},
        {"the user's token after it", "uc-appCode: \r\nuc-token: abc\r\n", true},
        {"an empty application code", "uc-appCode: \r\n", false},
        {"no lines", "", false},
        {"a name that only ends like one", "x-uc-token: abc\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CKVQBaseTask::CarriesCredentials(c.lines), c.carries);
    }
}

// In text-code mode a reply that is not JSON, has no code or has a numeric code gives 17, the same
// as missing or unreadable data when data is needed, while a failing text code keeps the reply's
// message.
TEST(CKVQBaseTaskParseTest, RepliesWithTextCodes)
{
    struct Case {
        const char* why;
        bool needData;
        std::string reply;
        bool ok;
        int code;
        const char* message;
    } cases[] = {
        {"success without data, no data needed", false, R"({"code":"server.success"})", true, 16, ""},
        {"success without data, data needed", true, R"({"code":"server.success"})", false, 17, ""},
        {"success with readable data", true, R"({"code":"server.success","data":{"value":"v"}})", true, 16, ""},
        {"success with unreadable data", true, R"({"code":"server.success","data":[1]})", false, 17, ""},
        {"expired token keeps the message", false, R"({"code":"server.auth.tokenTimeout","message":"expired"})", false,
         20, "expired"},
        {"a numeric code", false, R"({"code":0})", false, 17, ""},
        {"no code", false, R"({"data":{}})", false, 17, ""},
        {"not JSON", false, "<html>", false, 17, ""},
        {"empty", false, "", false, 17, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new task holds one reference, which the final Release drops.
        auto* task = new CTestPostTask(c.needData);
        EXPECT_EQ(c.ok, task->ParseData(c.reply.c_str(), static_cast<int>(c.reply.size())));
        EXPECT_EQ(c.code, task->GetErrCode());
        EXPECT_EQ(c.message, task->GetMessage());
        IKVQData* data = task->GetData();
        // A data result of type 5 exists exactly when the case expects a non-empty message; the
        // test releases any data it gets.
        EXPECT_EQ(*c.message != '\0', data != nullptr && data->GetDataType() == 5);
        if (data != nullptr) data->Release();
        task->Release();
    }
}

// With integer codes, 0 succeeds and a text code, even "server.success", is a parse failure giving
// 17.
TEST(CKVQBaseTaskParseTest, RepliesWithIntegerCodes)
{
    struct Case {
        const char* why;
        std::string reply;
        int code;
    } cases[] = {
        {"zero is success", R"({"code":0,"data":{"value":"v"}})", 16},
        {"a text code", R"({"code":"server.success","data":{"value":"v"}})", 17},
        {"expired", R"({"code":1200,"message":"m"})", 20},
        {"unknown", R"({"code":99})", 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto* task = new CTestPostTask(true, true);
        task->ParseData(c.reply.c_str(), static_cast<int>(c.reply.size()));
        EXPECT_EQ(c.code, task->GetErrCode());
        task->Release();
    }
}

// Setting a name twice keeps the first pointer, and an unknown name gives null. Stop on an idle
// task succeeds without changing its state, and Start fails while no pool is set.
TEST(CKVQBaseTaskStateTest, NamedPointersAndIdleStop)
{
    auto* task = new CTestPostTask(false);
    int first = 1;
    int second = 2;
    task->SetDataPtr("key", &first);
    task->SetDataPtr("key", &second);
    EXPECT_EQ(&first, task->GetDataPtr("key"));
    EXPECT_EQ(nullptr, task->GetDataPtr("other"));
    EXPECT_TRUE(task->Stop());
    EXPECT_EQ(KVQ_IDLE, task->Status());
    EXPECT_FALSE(task->Start());  // no pool
    EXPECT_EQ(KVQ_IDLE, task->Status());
    EXPECT_EQ(2, task->AddRef());
    EXPECT_EQ(2, task->Release());
    task->Release();
}

class CKVQTaskRunTest : public KvqHttpsFixture {
protected:
    // Starts the task on the pool and waits for its callback.
    int RunToEnd(CKVQBaseTask* task)
    {
        task->SetNetInfo(&m_connection);
        task->SetThreadPool(&m_pool);
        task->SetCallback2(&m_record, tagCallbackRecord::Record);
        EXPECT_TRUE(task->Start());
        // WaitFor gives up after its default 30 seconds, so a task that never calls back fails the
        // test instead of hanging it.
        EXPECT_TRUE(m_record.WaitFor(1));
        // Record stores the context it was called with, which must be the one registered through
        // SetCallback2.
        EXPECT_EQ(&m_record, m_record.context);
        return static_cast<int>(m_record.code);
    }
    CThreadPool m_pool{4, 64};
    tagCallbackRecord m_record;
};

// The server answers the first four requests with an empty body; the task tries again each time,
// and the fifth, valid reply succeeds, so exactly five requests arrive.
TEST_F(CKVQTaskRunTest, FourEmptyRepliesThenAValidOne)
{
    ReplyAfterEmpty(4, R"({"code":"server.success","data":{"value":"fifth"}})");
    auto* task = new CTestPostTask(true);
    EXPECT_EQ(16, RunToEnd(task));
    EXPECT_EQ(KVQ_DONE, task->Status());
    EXPECT_EQ("fifth", task->value);
    EXPECT_EQ(5u, m_server.Requests().size());
    // A finished task refuses to start a second time.
    EXPECT_FALSE(task->Start());  // a task runs once
    task->Release();
}

// With five empty bodies the task gives up after its fifth attempt and reports 18 without ever
// seeing the later reply.
TEST_F(CKVQTaskRunTest, FiveEmptyRepliesGiveNoReply)
{
    ReplyAfterEmpty(5, R"({"code":"server.success","data":{"value":"late"}})");
    auto* task = new CTestPostTask(true);
    EXPECT_EQ(18, RunToEnd(task));
    EXPECT_EQ(5u, m_server.Requests().size());
    task->Release();
}

// The GET request carries the path and query of its URL and the header lines given to its
// constructor.
TEST_F(CKVQTaskRunTest, GetCarriesTheHeaderLines)
{
    m_server.SetReply(Json(R"({"code":"server.success"})"));
    auto* task = new CTestGetTask("https://127.0.0.1:" + std::to_string(m_server.Port()) + "/list?x=1");
    EXPECT_EQ(16, RunToEnd(task));
    ASSERT_EQ(1u, m_server.Requests().size());
    EXPECT_NE(std::string::npos, m_server.Requests()[0].head.find("GET /list?x=1 "));
    EXPECT_NE(std::string::npos, m_server.Requests()[0].head.find("uc-appCode: app\r\n"));
    task->Release();
}

// TPCallback is called directly, with the extra reference a queued job would hold. With no pool
// recorded the task fails with 31 and ends as done, and it still calls back exactly once.
TEST_F(CKVQTaskRunTest, AJobThatCannotRunFailsAndCallsBack)
{
    auto* task = new CTestPostTask(false);
    task->SetCallback2(&m_record, tagCallbackRecord::Record);
    task->AddRef();    // the job's reference
    TPCallback(task);  // no pool recorded in the task
    EXPECT_EQ(1, m_record.calls);
    EXPECT_EQ(31, m_record.code);
    EXPECT_EQ(&m_record, m_record.context);
    EXPECT_EQ(KVQ_DONE, task->Status());
    EXPECT_EQ(1, task->Release());
}

// Holds its worker until released.
class CBlockingTask : public CTestPostTask {
public:
    CBlockingTask() : CTestPostTask(false) {}
    // Marks a worker as inside Run, then holds it until Open, so a single-worker pool has nothing
    // free for the next task.
    void Run(INetworkAccess*) override
    {
        std::unique_lock<std::mutex> hold(lock);
        running = true;
        changed.notify_all();
        // The predicate covers spurious wakeups and an Open that comes before the wait begins.
        changed.wait(hold, [this] { return open; });
        hold.unlock();
        Complete();
    }
    void WaitRunning()
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [this] { return running; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> hold(lock);
        open = true;
        changed.notify_all();
    }
    std::mutex lock;
    std::condition_variable changed;
    bool running = false;
    bool open = false;
};

// The blocker occupies the only worker, so the second task's Start waits and Stop lands while that
// task is running but before any attempt. The server must then see no request, and the callback
// must never fire.
TEST_F(CKVQTaskRunTest, StopBeforeAnAttemptSendsNothingAndNeverCallsBack)
{
    CThreadPool single(1, 1);
    auto* blocker = new CBlockingTask();
    blocker->SetThreadPool(&single);
    ASSERT_TRUE(blocker->Start());
    blocker->WaitRunning();

    m_server.SetReply(Json(R"({"code":"server.success"})"));
    auto* task = new CTestPostTask(false);
    task->SetNetInfo(&m_connection);
    task->SetThreadPool(&single);
    task->SetCallback2(&m_record, tagCallbackRecord::Record);
    std::thread starter([task] { EXPECT_TRUE(task->Start()); });  // waits for the busy worker
    while (task->Status() != KVQ_RUNNING) usleep(1000);
    EXPECT_TRUE(task->Stop());
    EXPECT_EQ(KVQ_STOPPED_STATUS, task->Status());
    // Freeing the worker lets the queued run begin with the task already stopped.
    blocker->Open();
    starter.join();
    blocker->Release();
    task->Release();  // waits until the run has ended
    EXPECT_EQ(0, m_record.calls);
    EXPECT_TRUE(m_server.Requests().empty());
}

}  // namespace
