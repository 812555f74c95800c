// What every service shares: a request that carries the user's token or the
// application code goes only over verified HTTPS, whatever the settings file
// asks for.
#include <gtest/gtest.h>

#include "CKVQDataTrack.h"
#include "CKVQGetProtocolTask.h"
#include "CKVQRecord.h"
#include "CKVQUserCenter.h"
#include "KvqServiceFixture.h"

namespace {

class CKVQServiceTest : public KvqServiceFixture {
protected:
    void SetUp() override
    {
        // The settings ask for plain HTTP; the tests show the services use HTTPS anyway.
        Configure("127.0.0.1", "false");
        m_center = std::make_unique<CKVQUserCenter>(kAppCode, "device", &m_pool, m_settings->GetUserCenterSetting(),
                                                    "arg4", nullptr);
        m_center->GetToken()->SetAccessToken("secret-token");
    }
    // Runs the task and hands back what the server received and what the
    // client logged.
    std::string RunAndCaptureLog(IKVQTask* task)
    {
        ::testing::internal::CaptureStderr();
        // Reset before the run so RunToEnd starts from no recorded calls.
        m_record.calls = 0;
        RunToEnd(task);
        task->Release();
        return ::testing::internal::GetCapturedStderr();
    }
    std::unique_ptr<CKVQUserCenter> m_center;
};

TEST_F(CKVQServiceTest, CredentialsNeverTravelOverPlainHttp)
{
    m_server.SetReply(Json(R"({"code":0,"data":{}})"));
    CKVQDataTrack track(kAppCode, "device", &m_pool, m_settings->GetDataTrackSetting());
    CKVQRecord record(kAppCode, "device", &m_pool, m_settings->GetUserRecordSetting(), m_center->GetToken());
    struct Case {
        const char* why;
        IKVQTask* task;
        const char* credential;
    };
    // Both tasks are built here, before the loop, and both get the same reply from the server.
    const Case cases[] = {
        {"the application code of a report", track.DTLoginReport("app", "s", "c", "d", "m", "q"),
         "uc-appCode: service-app\r\n"},
        {"the user's token", record.StartRecord("storage", "mp4"), "uc-token: secret-token\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_NE(nullptr, c.task);
        const size_t before = m_server.Requests().size();
        // A plain-HTTP attempt against the TLS server would show as a failed handshake, so the
        // count must not change.
        const int refusedBefore = m_server.FailedHandshakes();
        const std::string log = RunAndCaptureLog(c.task);
        EXPECT_EQ(m_server.FailedHandshakes(), refusedBefore) << "no plain-HTTP attempt";
        const std::vector<tagReceivedRequest> requests = m_server.Requests();
        // Exactly one more request arrived, over HTTPS, and it carries the credential.
        ASSERT_EQ(requests.size(), before + 1) << "the request went over HTTPS";
        EXPECT_NE(requests.back().head.find(c.credential), std::string::npos);
        // The client logs that it refused plain HTTP.
        EXPECT_NE(log.find("plain HTTP refused"), std::string::npos) << log;
    }
}

TEST_F(CKVQServiceTest, AnAddressThatCarriesTheApplicationCodeIsHttps)
{
    IKVQTask* task = m_center->QueryUninstallReason();
    ASSERT_NE(nullptr, task);
    // rfind from position 0 only matches at the start, so this checks the prefix.
    EXPECT_EQ(static_cast<CKVQGetProtocolTask*>(static_cast<CKVQBaseTask*>(task))->Url().rfind("https://", 0), 0u);
    task->Release();
}

}  // namespace
