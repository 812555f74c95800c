/*
 * Checks the update-check thread against a local support host from SupportHostFixture: Script sets
 * the reply for a path, Received lists the requests that arrived, and m_sealing seals replies and
 * opens requests. Each check gets a callback with a pointer to a tagCallbackRecord, plus the
 * latest-version record and the history list it fills; the tests wait for the callback, then
 * destroy the check before reading the records. The cases cover a good sealed reply, each kind of
 * failure with its number of tries, a missing host, and destruction during the start delay or
 * between tries.
 */
#include "CUpdateThread.h"

#include <gtest/gtest.h>

#include <json/reader.h>

#include <condition_variable>

#include "SupportHostFixture.h"

namespace {

// Shared between the check's thread, which calls Record, and the test thread, which waits; calls
// and result are written under the lock.
struct tagCallbackRecord {
    std::mutex lock;
    std::condition_variable done;
    int calls = 0;
    bool result = false;

    static void Record(void* self, bool result)
    {
        auto* record = static_cast<tagCallbackRecord*>(self);
        std::lock_guard<std::mutex> hold(record->lock);
        ++record->calls;
        record->result = result;
        record->done.notify_all();
    }
    bool WaitForCall()
    {
        std::unique_lock<std::mutex> hold(lock);
        // The predicate form ignores spurious wake-ups and returns false if no call comes within
        // 20 seconds.
        return done.wait_for(hold, std::chrono::seconds(20), [this] { return calls > 0; });
    }
};

class CUpdateThreadTest : public SupportHostFixture {
protected:
    // The check fills m_history with heap entries, and the fixture deletes them.
    ~CUpdateThreadTest() override
    {
        for (UpdateInformation* record : m_history) delete record;
    }
    // A check against the local host, its start delay short.
    std::unique_ptr<CUpdateThread> Check(const tagSupportPost& post)
    {
        // The last argument is a short start delay of 10; tests that build the thread directly use
        // the constructor's default delay instead.
        return std::make_unique<CUpdateThread>(&tagCallbackRecord::Record, &m_callback, m_latest, m_history, post, 10);
    }

    tagCallbackRecord m_callback;
    UpdateInformation m_latest;
    std::vector<UpdateInformation*> m_history;
};

TEST_F(CUpdateThreadTest, SealedCheckFillsTheRecordsAndCallsBackTrue)
{
    Script("/version/upgrade",
           m_sealing.Envelope(R"({"status":2,"version":"2.0.0","size":"2048","url":"https://dl.test/p.pkg",)"
                              R"("history":[{"version":"1.9","description":"a\r\nb"}]})"));
    auto check = Check(Post(3));
    ASSERT_TRUE(m_callback.WaitForCall());
    check.reset();
    EXPECT_EQ(m_callback.calls, 1);
    EXPECT_TRUE(m_callback.result);
    // Status 2 marks a forced update and sets both flags, the size text 2048 becomes a number, and
    // CR LF in a history description splits it into paragraphs.
    EXPECT_TRUE(m_latest.forceUpdate && m_latest.hasUpdate);
    EXPECT_EQ(m_latest.version, "2.0.0");
    EXPECT_EQ(m_latest.size, 2048);
    EXPECT_EQ(m_latest.url, "https://dl.test/p.pkg");
    ASSERT_EQ(m_history.size(), 1u);
    EXPECT_EQ(m_history[0]->description, "<p>a</p><p>b</p>");

    const std::vector<tagReceivedRequest> requests = Received("/version/upgrade");
    ASSERT_EQ(requests.size(), 1u);
    const std::string opened = m_sealing.OpenRequest(requests[0]);
    // The request body is styled JSON with tab indents and type as its first member, and it
    // carries the client version 1.0.1.7.
    EXPECT_EQ(opened.rfind("{\n\t\"type\" : 0,\n", 0), 0u) << "styled JSON: " << opened;
    Json::Value body;
    ASSERT_TRUE(Json::Reader().parse(opened, body));
    EXPECT_EQ(body["type"], Json::Value(0));
    EXPECT_EQ(body["version"], Json::Value("1.0.1.7"));
}

TEST_F(CUpdateThreadTest, FailuresCallBackFalseAndKeepTheRecords)
{
    struct Case {
        const char* why;
        std::string reply;
        int status;
        size_t posts;
        const char* version;  // copied before a fault
    };
    // posts counts tries: empty replies and 503s are retried up to the three tries of Post(3, 10),
    // while every other fault ends after one try. In the last case the version is copied before
    // the url, which is an object, fails.
    const Case kCases[] = {
        {"code not 0", m_sealing.Envelope(R"({"status":1,"version":"2.0"})", 1), 200, 1, ""},
        {"code as text", R"({"code":"0","data":")" + m_sealing.Seal(R"({"status":1})") + "\"}", 200, 1, ""},
        {"data that does not open", R"({"code":0,"data":"bm90IHNlYWxlZA=="})", 200, 1, ""},
        {"opened text not JSON", m_sealing.Envelope("status=1"), 200, 1, ""},
        {"envelope not JSON", "<html>busy</html>", 200, 1, ""},
        {"empty replies, every try", "", 200, 3, ""},
        {"server failures, every try", "{}", 503, 3, ""},
        {"member of the wrong type", m_sealing.Envelope(R"({"status":1,"version":"2.0","url":{}})"), 200, 1, "2.0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        tagTestReply reply;
        reply.body = c.reply;
        reply.status = c.status;
        Script("/version/upgrade", reply);
        const size_t before = Received("/version/upgrade").size();
        // The fixture and its records live across all cases, so calls and the latest record are
        // reset here, and before counts the earlier requests to the same path.
        m_callback.calls = 0;
        m_latest.ClearData();
        auto check = Check(Post(3, 10));
        ASSERT_TRUE(m_callback.WaitForCall());
        check.reset();
        EXPECT_EQ(m_callback.calls, 1);
        EXPECT_FALSE(m_callback.result);
        EXPECT_EQ(Received("/version/upgrade").size() - before, c.posts);
        EXPECT_EQ(m_latest.version, c.version);
    }
}

TEST_F(CUpdateThreadTest, WithoutASupportHostTheCheckFailsAtOnce)
{
    tagSupportPost post = Post(100, 1000);
    // With the host cleared, the check must call back false without waiting out its start delay
    // and without sending any request.
    post.host.clear();
    const auto start = std::chrono::steady_clock::now();
    CUpdateThread check(&tagCallbackRecord::Record, &m_callback, m_latest, m_history, post);
    ASSERT_TRUE(m_callback.WaitForCall());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900)) << "no start delay";
    EXPECT_FALSE(m_callback.result);
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(CUpdateThreadTest, DestroyedDuringItsStartDelaySendsNothingAndNeverCallsBack)
{
    Script("/version/upgrade", m_sealing.Envelope(R"({"status":1})"));
    {
        CUpdateThread check(&tagCallbackRecord::Record, &m_callback, m_latest, m_history, Post(100, 1000));
        // Destroying the check 150 ms into its default start delay must stop it before any
        // request; the extra 100 ms sleep afterwards gives a late callback or request time to show
        // up.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(m_callback.calls, 0);
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(CUpdateThreadTest, DestroyedBetweenTriesStopsWithinAPauseAndNeverCallsBack)
{
    Script("/version/upgrade", "");
    auto check = Check(Post(100, 1000));
    // Empty replies make the check retry; once the first try has arrived it is waiting out its
    // pause, and destroying it must return within 600 ms with no second request.
    ASSERT_TRUE(WaitUntil([&] { return Received("/version/upgrade").size() == 1; }));
    const auto start = std::chrono::steady_clock::now();
    check.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
    EXPECT_EQ(m_callback.calls, 0);
    EXPECT_EQ(Received("/version/upgrade").size(), 1u);
}

}  // namespace
