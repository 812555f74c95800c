/*
 * Tests CKVQUserCenter. QueryShareCode is sent to the fixture's server and its JSON body, its
 * headers with and without an access token, and the text taken from its reply are checked.
 * QueryUninstallReason is only built: its address is read with Url and its reply is given straight
 * to ParseData. The tests also cover a reply without the code, entries that do not fit the reason
 * list, and URL encoding of the application code in the query.
 */
#include "CKVQUserCenter.h"

#include <gtest/gtest.h>

#include "CKVQGetProtocolTask.h"
#include "IKVQPayloads.h"
#include "KvqServiceFixture.h"

namespace {

class CKVQUserCenterTest : public KvqServiceFixture {
protected:
    void SetUp() override
    {
        Configure();
        m_center = std::make_unique<CKVQUserCenter>(kAppCode, "device", &m_pool, m_settings->GetUserCenterSetting(),
                                                    "arg4", nullptr);
    }
    std::unique_ptr<CKVQUserCenter> m_center;
};

TEST_F(CKVQUserCenterTest, ShareCodeBodyAndTokenLine)
{
    m_server.SetReply(Json(R"({"code":"server.success","data":{"userStrategyCode":12345}})"));
    // A null business code gives no task.
    EXPECT_EQ(nullptr, m_center->QueryShareCode("strategy", nullptr, "pw", false));
    IKVQTask* task = m_center->QueryShareCode("strategy", "business", "pw", false);
    ASSERT_NE(nullptr, task);
    EXPECT_EQ(16, RunToEnd(task));
    tagReceivedRequest request = OnlyRequest();
    EXPECT_EQ(0u, request.head.find("POST /v1/share "));
    // Without an access token, no uc-token line is sent.
    EXPECT_EQ(std::string::npos, request.head.find("uc-token"));
    // The password goes inside an item array as the value of code "password". The other keys are
    // in alphabetical order, tab-indented.
    EXPECT_EQ(
        "{\n"
        "\t\"businessCode\" : \"business\",\n"
        "\t\"isDuplicateCreation\" : false,\n"
        "\t\"item\" : \n"
        "\t[\n"
        "\t\t{\n"
        "\t\t\t\"code\" : \"password\",\n"
        "\t\t\t\"value\" : \"pw\"\n"
        "\t\t}\n"
        "\t],\n"
        "\t\"strategyCode\" : \"strategy\"\n"
        "}\n",
        request.body);
    IKVQData* data = task->GetData();
    ASSERT_NE(nullptr, data);
    // The number 12345 in userStrategyCode is handed back as the text "12345".
    EXPECT_STREQ("12345", static_cast<IKVQMssage*>(data->GetDataInterface())->GetText());
    data->Release();
    task->Release();

    // Once a token is set, uc-token follows uc-appCode in the head.
    m_center->GetToken()->SetAccessToken("token-1");
    m_record.calls = 0;
    task = m_center->QueryShareCode("s", "b", nullptr, true);
    ASSERT_NE(nullptr, task);
    EXPECT_EQ(16, RunToEnd(task));
    auto requests = m_server.Requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_NE(std::string::npos, requests[1].head.find("uc-appCode: service-app\r\nuc-token: token-1\r\n"));
    EXPECT_NE(std::string::npos, requests[1].body.find("\"isDuplicateCreation\" : true"));
    task->Release();
}

TEST_F(CKVQUserCenterTest, ShareCodeWithoutTheCode)
{
    m_server.SetReply(Json(R"({"code":"server.success","data":{"other":1}})"));
    IKVQTask* task = m_center->QueryShareCode("s", "b", "p", false);
    ASSERT_NE(nullptr, task);
    // A reply without userStrategyCode ends with 17 and leaves no data.
    EXPECT_EQ(17, RunToEnd(task));
    EXPECT_EQ(nullptr, task->GetData());
    task->Release();
}

TEST_F(CKVQUserCenterTest, ReasonListFromItsReply)
{
    IKVQTask* task = m_center->QueryUninstallReason();
    ASSERT_NE(nullptr, task);
    auto* base = static_cast<CKVQGetProtocolTask*>(static_cast<CKVQBaseTask*>(task));
    EXPECT_EQ("https://127.0.0.1v1/reasons?appCode=service-app", base->Url());
    // Four array entries give three reasons. An entry without reasonId gets an empty id.
    std::string reply = R"({"code":"server.success","data":[{"reasonId":"r1","name":"slow"},{"name":"ugly"},3,null]})";
    EXPECT_TRUE(task->ParseData(reply.c_str(), static_cast<int>(reply.size())));
    IKVQData* data = task->GetData();
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(17, data->GetDataType());
    auto* list = static_cast<IKVQUninstallReasonsInfo*>(data->GetDataInterface());
    ASSERT_EQ(3, list->GetReasonCount());
    EXPECT_STREQ("r1", list->GetReasonInfo(0)->GetReasonId());
    EXPECT_STREQ("slow", list->GetReasonInfo(0)->GetContent());
    EXPECT_STREQ("", list->GetReasonInfo(1)->GetReasonId());
    EXPECT_STREQ("ugly", list->GetReasonInfo(1)->GetContent());
    // Indexes outside 0 to 2 give null.
    EXPECT_EQ(nullptr, list->GetReasonInfo(-1));
    EXPECT_EQ(nullptr, list->GetReasonInfo(3));
    data->Release();
    task->Release();

    task = m_center->QueryUninstallReason();
    // Data that is an object, not an array, still parses but gives no reasons.
    reply = R"({"code":"server.success","data":{"reasonId":"r1"}})";
    EXPECT_TRUE(task->ParseData(reply.c_str(), static_cast<int>(reply.size())));
    data = task->GetData();
    EXPECT_EQ(0, static_cast<IKVQUninstallReasonsInfo*>(data->GetDataInterface())->GetReasonCount());
    data->Release();
    task->Release();
}

TEST_F(CKVQUserCenterTest, AppCodeIsEncodedInTheQuery)
{
    // The space becomes a plus and & becomes %26, so the code cannot split the query.
    CKVQUserCenter center("a b&c", "device", &m_pool, m_settings->GetUserCenterSetting(), "arg4", nullptr);
    IKVQTask* task = center.QueryUninstallReason();
    ASSERT_NE(nullptr, task);
    EXPECT_EQ("https://127.0.0.1v1/reasons?appCode=a+b%26c",
              static_cast<CKVQGetProtocolTask*>(static_cast<CKVQBaseTask*>(task))->Url());
    task->Release();
}

}  // namespace
