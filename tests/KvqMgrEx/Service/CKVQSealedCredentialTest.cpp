// The credential request sealed and its reply opened by the real log server
// with the real telemetry library beside this program, and keys the test
// makes; the reply is sealed for the test through the same library.
#include <gtest/gtest.h>

#include "CKVQRecord.h"
#include "CKVQUserCenter.h"
#include "CSealing.h"
#include "IKVQPayloads.h"
#include "IQuillon.h"
#include "KvqServiceFixture.h"
#include "TestSealing.h"

namespace {

class CKVQSealedCredentialTest : public KvqServiceFixture {
protected:
    void SetUp() override
    {
        m_sealing = std::make_unique<CTestSealing>();
        Configure();
        m_center = std::make_unique<CKVQUserCenter>(kAppCode, "device", &m_pool, m_settings->GetUserCenterSetting(),
                                                    "arg4", nullptr);
        m_service = std::make_unique<CKVQRecord>(kAppCode, "device", &m_pool, m_settings->GetUserRecordSetting(),
                                                 m_center->GetToken());
    }
    void TearDown() override { m_sealing.reset(); }
    // Sealed for the client key the log server was given, as the server seals.
    std::string Seal(const std::string& plain) const { return m_sealing->Seal(plain); }

    // The keys are the ones every run of this program shares beside it: runs
    // side by side would otherwise replace each other's.
    std::unique_ptr<CTestSealing> m_sealing;
    std::unique_ptr<CKVQUserCenter> m_center;
    std::unique_ptr<CKVQRecord> m_service;
};

TEST_F(CKVQSealedCredentialTest, SealedRequestAndOpenedReply)
{
    std::string sealed =
        Seal(R"({"business":{"accessKeyId":"id","accessKeySecret":"secret","securityToken":"st",)"
             R"("baseDir":"up/","duration":3600,"storages":[{"code":"c1","bucket":"b","endpoint":"e"}]}})");
    ASSERT_FALSE(sealed.empty());
    m_server.SetReply(Json(R"({"code":"server.success","data":")" + sealed + "\"}"));
    IKVQTask* task = m_service->GetOssToken("user-1");
    ASSERT_NE(nullptr, task);
    EXPECT_EQ(16, RunToEnd(task));
    tagReceivedRequest request = OnlyRequest();
    EXPECT_EQ(0u, request.head.find("POST /v1.1/oss HTTP/1.1\r\nHost: 127.0.0.1"));
    EXPECT_EQ(std::string::npos, request.body.find("user-1")) << "the body travels sealed";
    task->Release();

    IKVQData* copy = m_service->CloneOssInfo();
    ASSERT_NE(nullptr, copy);
    auto* info = static_cast<IKVQOssInfo*>(copy->GetDataInterface());
    EXPECT_STREQ("id", info->GetAccessKeyId());
    EXPECT_STREQ("secret", info->GetAccessKeySecret());
    EXPECT_STREQ("st", info->GetSecurityToken());
    EXPECT_STREQ("up/", info->GetBaseDir());
    EXPECT_STREQ("c1", info->GetStorageCode());
    EXPECT_EQ(3600, info->GetDuration());
    EXPECT_STREQ("b", info->GetBucket());
    EXPECT_STREQ("e", info->GetEndpoint());
    copy->Release();
}

TEST_F(CKVQSealedCredentialTest, FailuresKeepTheStoredCredentials)
{
    struct Case {
        const char* why;
        std::string reply;
        int code;
    } cases[] = {
        {"expired token, one attempt", R"({"code":"server.auth.tokenTimeout","message":"again"})", 20},
        {"data that does not open", R"({"code":"server.success","data":"not sealed"})", 17},
        {"opened data without business", R"({"code":"server.success","data":")" + Seal(R"({"x":1})") + "\"}", 17},
        {"empty reply", "", 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        size_t before = m_server.Requests().size();
        m_record.calls = 0;
        m_server.SetReply(Json(c.reply));
        IKVQTask* task = m_service->GetOssToken("user-1");
        ASSERT_NE(nullptr, task);
        EXPECT_EQ(c.code, RunToEnd(task));
        EXPECT_EQ(before + 1, m_server.Requests().size());
        task->Release();
    }
    EXPECT_EQ(nullptr, m_service->CloneOssInfo());
}

}  // namespace
