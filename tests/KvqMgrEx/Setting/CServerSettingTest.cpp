/*
 * Tests CServerSettingMgr reading a settings file whose values are encoded with velmora_encode
 * under the application code, in [RC_GLOBAL] and [RC_URL] sections. The tests check the decoded
 * fields of the user record setting, how the port and TLS values are read, and the defaults used
 * when a section or the whole file is missing.
 */
#include <gtest/gtest.h>

#include <string>

#include "CServerSettingMgr.h"
#include "TestFolder.h"
#include "VelmoraBasedCipher.h"

namespace {

const char kAppCode[] = "test-app-code";

// Encoded under the same application code the manager is given, so it can decode the values.
std::string Encode(const std::string& plain, const char* key = kAppCode)
{
    return VelmoraBased::velmora_encode(plain.data(), static_cast<int>(plain.size()), key, 0);
}

class CServerSettingFileTest : public ::testing::Test {
protected:
    std::string WriteFile(const std::string& globalLines, const std::string& urlLines = "")
    {
        // Writes only the RC sections; the sections of the other services stay absent.
        return m_folder.Write("server.ini", "[RC_GLOBAL]\n" + globalLines + "[RC_URL]\n" + urlLines);
    }
    static std::string Line(const char* key, const std::string& plain)
    {
        return std::string(key) + "=" + Encode(plain) + "\n";
    }
    CTestFolder m_folder;
};

TEST_F(CServerSettingFileTest, ValuesDecipheredIntoFields)
{
    std::string path = WriteFile(
        Line("1", "rc.example.test") + Line("2", "8080") + Line("3", "/v2") + Line("4", "false") + Line("5", "mp-1"),
        Line("1", "/start") + Line("2", "/thumb") + Line("3", "/complete") + Line("5", "/oss"));
    CServerSettingMgr manager(path.c_str(), kAppCode);
    const CUserRecordSetting* record = manager.GetUserRecordSetting();
    ASSERT_NE(nullptr, record);
    EXPECT_EQ("rc.example.test", record->GetHost());
    EXPECT_EQ(8080, *record->GetPort());
    EXPECT_EQ("/v2", record->GetApiVersion());
    EXPECT_FALSE(*record->HasSSL());
    EXPECT_EQ("mp-1", record->GetMPID());
    // GetUrl(2) returns file key 3 and GetUrl(3) returns key 2. Key 5 is returned by neither
    // GetUrl(4) nor GetUrl(6).
    EXPECT_EQ("/start", record->GetUrl(1));
    EXPECT_EQ("/complete", record->GetUrl(2));
    EXPECT_EQ("/thumb", record->GetUrl(3));
    EXPECT_EQ("", record->GetUrl(4));
    EXPECT_EQ("", record->GetUrl(6));
    // The common header is built from the application code.
    EXPECT_EQ("uc-appCode: test-app-code\r\n", record->GetCommonHeader());
    // Sections of the other services are absent: their defaults.
    const CDataTrackSetting* track = manager.GetDataTrackSetting();
    ASSERT_NE(nullptr, track);
    EXPECT_EQ("", track->GetHost());
    EXPECT_EQ(443, *track->GetPort());
    EXPECT_TRUE(*track->HasSSL());
}

TEST_F(CServerSettingFileTest, PortAndTlsTables)
{
    struct Case {
        const char* why;
        std::string lines;
        int port;
        bool ssl;
    } cases[] = {
        {"a plain port", Line("2", "8080") + Line("4", "True"), 8080, true},
        {"a port above 16 bits wraps", Line("2", "70000") + Line("4", "TRUE"), 4464, true},
        {"no digits give port 0", Line("2", "abc") + Line("4", "trueish"), 0, true},
        {"yes is not true", Line("4", "yes"), 443, false},
        {"a missing TLS key leaves TLS on", Line("2", "81"), 81, true},
        {"an undecipherable TLS value leaves TLS on", "4=00112233\n2=zz\n", 443, true},
        {"an empty value keeps the default", "4=\n2=\n", 443, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::string path = WriteFile(c.lines);
        CServerSettingMgr manager(path.c_str(), kAppCode);
        ASSERT_NE(nullptr, manager.GetUserRecordSetting());
        EXPECT_EQ(c.port, *manager.GetUserRecordSetting()->GetPort());
        EXPECT_EQ(c.ssl, *manager.GetUserRecordSetting()->HasSSL());
    }
}

TEST_F(CServerSettingFileTest, MissingFileGivesDefaults)
{
    CServerSettingMgr manager(m_folder.File("absent.ini").c_str(), kAppCode);
    if (manager.GetUserCenterSetting() == nullptr) return;  // no store: the services make no tasks
    // Without a file the defaults are port 443 with TLS, and the header is still built from the
    // application code.
    EXPECT_EQ(443, *manager.GetUserCenterSetting()->GetPort());
    EXPECT_TRUE(*manager.GetUserCenterSetting()->HasSSL());
    EXPECT_EQ("uc-appCode: test-app-code\r\n", manager.GetUserCenterSetting()->GetCommonHeader());
}

}  // namespace
