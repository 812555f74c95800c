/*
 * Tests CKVQRecord built over the token object of a CKVQUserCenter, so an access token set on the
 * center shows up as the uc-token header of record requests. Make rebuilds both objects and must
 * follow any Configure that changes the settings. The tests cover required texts, JSON bodies with
 * keys sorted and tab-indented, the start reply read into start info, the record page address, and
 * how ReadOpenedReply copes with wrongly typed members of an already opened reply.
 */
#include "CKVQRecord.h"

#include <gtest/gtest.h>

#include "CKVQGetOssInfoTask.h"
#include "CKVQGetProtocolTask.h"
#include "CKVQUserCenter.h"
#include "IKVQPayloads.h"
#include "KvqServiceFixture.h"

namespace {

class CKVQRecordTest : public KvqServiceFixture {
protected:
    void Make()
    {
        // m_center must outlive m_service, which holds its token object; members are destroyed in
        // reverse order, so m_service goes first.
        m_center = std::make_unique<CKVQUserCenter>(kAppCode, "device", &m_pool, m_settings->GetUserCenterSetting(),
                                                    "arg4", nullptr);
        m_service = std::make_unique<CKVQRecord>(kAppCode, "device", &m_pool, m_settings->GetUserRecordSetting(),
                                                 m_center->GetToken());
    }
    void SetUp() override
    {
        Configure();
        Make();
    }
    std::unique_ptr<CKVQUserCenter> m_center;
    std::unique_ptr<CKVQRecord> m_service;
};

TEST_F(CKVQRecordTest, RequiredTexts)
{
    // A null format, a null path or a null user gives no task.
    EXPECT_EQ(nullptr, m_service->StartRecord("storage", nullptr));
    EXPECT_EQ(nullptr, m_service->UploadThumbNail("id", nullptr, "storage"));
    EXPECT_EQ(nullptr, m_service->GetOssToken(nullptr));
    // No credentials are stored before any credential reply.
    EXPECT_EQ(nullptr, m_service->CloneOssInfo());
}

TEST_F(CKVQRecordTest, StartReplyBecomesTheStartInfo)
{
    // Set on the center but read by the record service through the shared token.
    m_center->GetToken()->SetAccessToken("tok");
    m_server.SetReply(
        Json(R"({"code":"server.success","data":{"id":"7","fileName":"f.mp4","fullName":"dir/f.mp4","videoName":3}})"));
    IKVQTask* task = m_service->StartRecord("storage", "mp4");
    ASSERT_NE(nullptr, task);
    EXPECT_EQ(16, RunToEnd(task));
    tagReceivedRequest request = OnlyRequest();
    EXPECT_EQ(0u, request.head.find("POST /v1/start "));
    EXPECT_NE(std::string::npos, request.head.find("uc-token: tok\r\n"));
    // The format travels in a JSON body.
    EXPECT_NE(std::string::npos, request.body.find("\"format\" : \"mp4\""));
    IKVQData* data = task->GetData();
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(20, data->GetDataType());
    auto* info = static_cast<IKVQRecordStartInfo*>(data->GetDataInterface());
    EXPECT_STREQ("7", info->GetId());
    EXPECT_STREQ("dir/f.mp4", info->GetFullName());
    EXPECT_STREQ("", info->GetVideoName());  // not a text
    data->Release();
    task->Release();
}

TEST_F(CKVQRecordTest, CompleteAndThumbnailBodies)
{
    m_server.SetReply(Json(R"({"code":"server.success"})"));
    IKVQTask* task = m_service->CompleteRecord("7", 1000, 42, "");
    ASSERT_NE(nullptr, task);
    EXPECT_EQ(16, RunToEnd(task));
    tagReceivedRequest request = OnlyRequest();
    EXPECT_EQ(0u, request.head.find("POST /v1/complete "));  // file key 3
    // Keys come out in alphabetical order, one per line, indented with a tab.
    EXPECT_EQ("{\n\t\"duration\" : 42,\n\t\"fileSize\" : 1000,\n\t\"id\" : \"7\"\n}\n", request.body);
    task->Release();

    // The server keeps every request, so the thumbnail request is at index 1.
    m_record.calls = 0;
    task = m_service->UploadThumbNail("7", "dir/f.jpg", "storage");
    ASSERT_NE(nullptr, task);
    EXPECT_EQ(16, RunToEnd(task));
    EXPECT_EQ(0u, m_server.Requests()[1].head.find("POST /v1/thumb "));  // file key 2
    task->Release();
}

// The page request carries the application code: a settings file that asks
// for plain HTTP does not get it.
TEST_F(CKVQRecordTest, HomePageAddressNamesThePortAndIsNeverPlainHttp)
{
    // The settings ask for plain HTTP (TLS value "false").
    Configure("127.0.0.1", "false");
    Make();
    IKVQTask* task = m_service->GetRecordPage();
    ASSERT_NE(nullptr, task);
    EXPECT_EQ("https://127.0.0.1:" + std::to_string(m_server.Port()) + "/home",
              static_cast<CKVQGetProtocolTask*>(static_cast<CKVQBaseTask*>(task))->Url());
    std::string reply = R"({"code":"server.success","data":{"personalUrl":"https://c","shareUrl":"https://s"}})";
    // ParseData is fed the reply directly; nothing is sent.
    EXPECT_TRUE(task->ParseData(reply.c_str(), static_cast<int>(reply.size())));
    IKVQData* data = task->GetData();
    ASSERT_NE(nullptr, data);
    auto* urls = static_cast<IKVQRecordUrlInfo*>(data->GetDataInterface());
    EXPECT_STREQ("https://c", urls->GetCenterUrl());
    EXPECT_STREQ("https://s", urls->GetShareUrl());
    data->Release();
    task->Release();
}

// Member types are checked one by one. A reply is accepted only when business is an object. A
// wrongly typed storages, storage entry or duration leaves empty text or 0 and still succeeds,
// while text that is not JSON fails.
TEST_F(CKVQRecordTest, OpenedCredentialReplies)
{
    struct Case {
        const char* why;
        const char* opened;
        bool ok;
        const char* storage;
        int duration;
    } cases[] = {
        {"every member",
         R"({"business":{"accessKeyId":"k","duration":900,"storages":[{"code":"c","bucket":"b","endpoint":"e"}]}})",
         true, "c", 900},
        {"no storages, a text duration", R"({"business":{"accessKeyId":"k","duration":"900"}})", true, "", 0},
        {"no business", R"({"other":{}})", false, "", 0},
        // A reader that took any member for an object threw on these.
        {"business not an object", R"({"business":"s"})", false, "", 0},
        {"storages not an array", R"({"business":{"accessKeyId":"k","storages":"s"}})", true, "", 0},
        {"storage not an object", R"({"business":{"accessKeyId":"k","storages":["s"]}})", true, "", 0},
        {"not JSON", "sealed?", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh task for each case; it is never started, only fed the opened text.
        auto* task = static_cast<CKVQGetOssInfoTask*>(static_cast<CKVQBaseTask*>(m_service->GetOssToken("user")));
        ASSERT_NE(nullptr, task);
        EXPECT_EQ(c.ok, task->ReadOpenedReply(c.opened));
        IKVQData* data = task->GetData();
        EXPECT_EQ(c.ok, data != nullptr);
        if (data != nullptr) {
            auto* info = static_cast<IKVQOssInfo*>(data->GetDataInterface());
            EXPECT_STREQ(c.storage, info->GetStorageCode());
            // Every accepted case has accessKeyId "k".
            EXPECT_STREQ("k", info->GetAccessKeyId());
            EXPECT_EQ(c.duration, info->GetDuration());
            data->Release();
        }
        task->Release();
    }
}

}  // namespace
