/*
 * Tests CKVQDataTrack against the fixture's local server. Each report yields a task that RunToEnd
 * drives to its end code, and OnlyRequest returns the one request the server received. The tests
 * check the form body with fields in key order, the install reply kept as the attribution that
 * CloneADInfo copies, how each install reply maps to an end code and message, and that no task is
 * made without settings, with a 256-character host or with an application code containing CR LF.
 */
#include "CKVQDataTrack.h"

#include <gtest/gtest.h>

#include "CKVQAdInfo.h"
#include "KvqServiceFixture.h"

namespace {

class CKVQDataTrackTest : public KvqServiceFixture {
protected:
    void SetUp() override
    {
        Configure();
        // Configure must run first so that m_settings exists when its data-track setting is passed
        // in.
        m_track = std::make_unique<CKVQDataTrack>(kAppCode, "device", &m_pool, m_settings->GetDataTrackSetting());
    }
    std::unique_ptr<CKVQDataTrack> m_track;
};

TEST_F(CKVQDataTrackTest, InstallReportSendsSortedFieldsAndKeepsTheAttribution)
{
    // No attribution exists before an install reply has been read.
    EXPECT_EQ(nullptr, m_track->CloneADInfo());
    m_server.SetReply(Json(R"({"code":0,"data":{"utm_source":"search","match_result":2,"bd_vid":7}})"));
    IKVQTask* task = m_track->DTInstallReport("app", "session", "channel", "1.0", "account", "123", "mid", "cam");
    ASSERT_NE(nullptr, task);
    // RunToEnd returns the task's end code; this reply leads to 16.
    EXPECT_EQ(16, RunToEnd(task));
    tagReceivedRequest request = OnlyRequest();
    EXPECT_EQ(0u, request.head.find("POST /v1/install "));
    EXPECT_NE(std::string::npos, request.head.find("uc-appCode: service-app\r\n"));
    // Fields are joined with & in alphabetical key order. distinct_id is sent empty because the
    // install call gets no value for it.
    EXPECT_EQ(
        "ad_account=account&app_id=app&app_version=1.0&cam=cam&distinct_id=&mid=mid&session_id=session&"
        "time_stamp=123&url_channel=channel",
        request.body);
    IKVQData* copy = m_track->CloneADInfo();
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(16, copy->GetDataType());
    auto* info = static_cast<IKVQAdInfo*>(copy->GetDataInterface());
    EXPECT_STREQ("search", info->GetUtmSource());
    // The number 7 in bd_vid comes back as the text "7", and match_result 2 becomes the match
    // type.
    EXPECT_STREQ("7", info->GetBdVid());
    EXPECT_EQ(2, info->GetMatchType());
    copy->Release();
    task->Release();
}

TEST_F(CKVQDataTrackTest, NullArgumentsSendEmptyFields)
{
    m_server.SetReply(Json(R"({"code":0,"data":{}})"));
    // Null arguments become empty values; their keys are still sent.
    IKVQTask* task = m_track->DTLoginReport(nullptr, nullptr, nullptr, "distinct", nullptr, nullptr);
    ASSERT_NE(nullptr, task);
    EXPECT_EQ(16, RunToEnd(task));
    EXPECT_EQ("app_id=&cam=&distinct_id=distinct&mid=&qduid=&session_id=", OnlyRequest().body);
    EXPECT_EQ(nullptr, m_track->CloneADInfo());  // a login report leaves the attribution alone
    task->Release();
}

// Each reply is paired with the end code it leads to and the message left in m_record.text. A code
// of 0 without a usable data object gives 17.
TEST_F(CKVQDataTrackTest, InstallReplies)
{
    struct Case {
        const char* why;
        const char* reply;
        int code;
        const char* message;
    } cases[] = {
        {"no data", R"({"code":0})", 17, ""},
        {"a text code", R"({"code":"0","data":{}})", 17, ""},
        {"expired token", R"({"code":1200,"message":"log in again"})", 20, "log in again"},
        {"a code in the 2000s", R"({"code":2500})", 22, ""},
        {"an unknown code", R"({"code":99})", 31, ""},
        {"an object where a text belongs", R"({"code":0,"data":{"utm_term":{}}})", 17, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Reset for each case, so a message from an earlier case cannot pass for this one.
        m_record.calls = 0;
        m_record.text.clear();
        m_server.SetReply(Json(c.reply));
        IKVQTask* task =
            m_track->DTInstallReport(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, task);
        EXPECT_EQ(c.code, RunToEnd(task));
        EXPECT_EQ(c.message, m_record.text);
        task->Release();
    }
    // None of these replies stored an attribution.
    EXPECT_EQ(nullptr, m_track->CloneADInfo());
}

TEST_F(CKVQDataTrackTest, NoTasksWithoutAUsableConfiguration)
{
    // Without settings, a report yields no task.
    CKVQDataTrack noSettings(kAppCode, "device", &m_pool, nullptr);
    EXPECT_EQ(nullptr, noSettings.DTLoginReport("a", "b", "c", "d", "e", "f"));
    // Reconfigures with a 256-character host.
    Configure(std::string(256, 'h'));
    CKVQDataTrack longHost(kAppCode, "device", &m_pool, m_settings->GetDataTrackSetting());
    EXPECT_EQ(nullptr, longHost.DTLoginReport("a", "b", "c", "d", "e", "f"));
    Configure();
    // An application code containing CR LF makes no task, so the code cannot add header lines.
    CKVQDataTrack brokenCode("code\r\nHost: evil", "device", &m_pool, m_settings->GetDataTrackSetting());
    EXPECT_EQ(nullptr, brokenCode.DTLoginReport("a", "b", "c", "d", "e", "f"));
}

}  // namespace
