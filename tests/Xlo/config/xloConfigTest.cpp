// The configuration: what a process that never calls set-up sends with,
// super properties, version and trip-id texts, and each setter's rules.
#include "xloConfig.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ConfigFixture.h"

namespace {

using xlo::xloConfig;

// Installed as the machine-id source in the binding test, so the fallback original id is a known
// text.
const char* TestMid() { return "0123456789abcdef0123456789abcdef"; }

// Each TEST_F builds a fresh CTestConfig over the fake host, so what one test sets never reaches
// another.
class xloConfigTest : public ::testing::Test, protected CTestConfig {};

TEST_F(xloConfigTest, DefaultsTable)
{
    struct Row {
        const char* why;
        // std::function lets member-function pointers act as getters, called with the config as
        // their object.
        std::function<std::string(const xloConfig&)> get;
        std::string expected;
    };
    const Row rows[] = {
        {"application id", &xloConfig::GetApplicationId, ""},
        {"application key", &xloConfig::GetApplicationKey, ""},
        {"package name is the executable's", &xloConfig::GetPackageName, "tolvarec"},
        {"no bundle version here", &xloConfig::GetApplicationVersion, ""},
        {"sandbox", &xloConfig::GetSandbox, "False"},
        {"no built-in request server", &xloConfig::GetRequestHost, ""},
        {"https port", &xloConfig::GetRequestPort, "443"},
        {"URL version prefix", &xloConfig::GetUrlVersionPrefix, "/v1"},
        {"https, never plain http", &xloConfig::GetProtocol, "https"},
        {"SDK version", &xloConfig::GetSdkVersion, "2.0.0.1"},
        {"no server key", &xloConfig::GetPublicKeyPem, ""},
        {"no client key", &xloConfig::GetPrivateKeyPem, ""},
        {"client type", &xloConfig::GetClientType, ""},
        {"no built-in collector", &xloConfig::GetAnalyticsHost, ""},
        {"analytics port", &xloConfig::GetAnalyticsPort, "8106"},
        {"analytics path", &xloConfig::GetAnalyticsPath, ""},
        {"original id", &xloConfig::GetOriginalId, ""},
        {"distinct id", &xloConfig::GetDistinctId, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(row.get(config), row.expected);
    }
    // Checked only for its form, 32 upper-case hex digits, because the trip id depends on the
    // current time.
    const std::string tripId = config.GetTripId();
    EXPECT_EQ(tripId.size(), 32u);
    EXPECT_EQ(tripId.find_first_not_of("0123456789ABCDEF"), std::string::npos) << tripId;
}

TEST_F(xloConfigTest, SuperPropertiesAtCreation)
{
    const Json::Value properties = config.GetSuperProperties();
    struct Row {
        const char* key;
        Json::Value expected;
    };
    // clang-format off
    const Row rows[] = {
        {"$lib", "cpp"},         {"$lib_version", "0.1"}, {"platformType", "PC"},
        {"appId", ""},           {"app_version", ""},     {"ip", ""},
        {"lib_version", "2.0.0.1"}, {"mac1", "00-1A-2B-3C-4D-5E"}, {"os_name", "Mac OS X"},
        {"os_version", "6.1.0"}, {"os_number", "64"},     {"cpu_model", "CPU"},
        {"cpu_core", "4"},       {"memory", Json::Int64(2048)}, {"display_card", "GPU"},
        {"remain_disk_space", ""},
    };
    // clang-format on
    EXPECT_EQ(properties.size(), std::size(rows));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(properties[row.key], row.expected);
    }
    EXPECT_TRUE(properties["memory"].isIntegral()) << "memory is a number, the rest are texts";
}

TEST(xloConfigTextTest, VersionNormalisation)
{
    struct Row {
        const char* why;
        const char* input;
        const char* expected;
    };
    // Commas become dots and blanks are dropped, so "1,2 .3" becomes "1.2.3", and a text of only
    // blanks becomes "".
    const Row rows[] = {
        {"commas become dots, blanks go", "1,2 .3", "1.2.3"},
        {"already normal", "2.0.0.1", "2.0.0.1"},
        {"only blanks", "   ", ""},
        {"empty", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(xloConfig::NormaliseVersion(row.input), row.expected);
    }
}

TEST(xloConfigTextTest, TripIdIsTheDigestOfDateAndMillisecondsOfTheDay)
{
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 12;
    local.tm_hour = 13;
    local.tm_min = 45;
    local.tm_sec = 6;
    // "20261212" and (13*3600 + 45*60 + 6) * 1000 + 7 = "49506007".
    EXPECT_EQ(xloConfig::MakeTripId(local, 7), "63EE072BECA60CE75E60F35FB4E8A4EF");
    // The fields left at zero mean month 0 (January) and 00:00:00. The date part is therefore
    // 20270101, and only the second argument contributes milliseconds.
    std::tm midnight{};
    midnight.tm_year = 2027 - 1900;
    midnight.tm_mday = 1;
    // Only the last three digits carry the random part.
    EXPECT_EQ(xloConfig::MakeTripId(midnight, 1999), "A695FF2C5905C51C1A850703B7A2C108");
}

TEST_F(xloConfigTest, AppInfoSkipsMissingTextsAndNormalisesTheVersion)
{
    config.SetAppInfo("mac_app", "", "");
    // Empty texts are skipped. The first call sets only the client type, the second only the
    // version, and the package name stays the executable's.
    config.SetAppInfo("", "", "2,1 .0");
    EXPECT_EQ(config.GetClientType(), "mac_app");
    EXPECT_EQ(config.GetPackageName(), "tolvarec");
    EXPECT_EQ(config.GetApplicationVersion(), "2.1.0");
    // The normalised version also reaches the app_version super property.
    EXPECT_EQ(config.GetSuperProperties()["app_version"], "2.1.0");
}

TEST_F(xloConfigTest, ApplyKeyNeedsBothTexts)
{
    // Each of these calls lacks one text, so neither one changes anything.
    config.SetApplyKey("", "key");
    config.SetApplyKey("id", "");
    EXPECT_EQ(config.GetApplicationId(), "");
    EXPECT_EQ(config.GetApplicationKey(), "");
    config.SetApplyKey("id", "key");
    EXPECT_EQ(config.GetApplicationId(), "id");
    EXPECT_EQ(config.GetApplicationKey(), "key");
    EXPECT_EQ(config.GetSuperProperties()["appId"], "id");
}

TEST_F(xloConfigTest, HostsTakeThePortAsDecimalText)
{
    // The ports go in as numbers and come back as decimal text.
    config.SetRequestHost("reports.example", 443);
    config.SetAnalyticsHost("events.example", 8443);
    EXPECT_EQ(config.GetRequestHost(), "reports.example");
    EXPECT_EQ(config.GetRequestPort(), "443");
    EXPECT_EQ(config.GetAnalyticsHost(), "events.example");
    EXPECT_EQ(config.GetAnalyticsPort(), "8443");
}

TEST_F(xloConfigTest, OnlyHttpsIsAccepted)
{
    struct Row {
        const char* why;
        const char* protocol;
        bool accepted;
    };
    const Row rows[] = {
        {"what the log server passes", "HTTPS", true},
        {"lower case", "https", true},
        {"plain http would expose identifiers", "HTTP", false},
        {"lower-case plain http", "http", false},
        {"empty", "", false},
        {"https with a tail", "https2", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Both upper- and lower-case "https" are accepted, but nothing longer. Accepted or
        // refused, the protocol reads "https" afterwards.
        EXPECT_EQ(config.SetProtocol(row.protocol), row.accepted);
        EXPECT_EQ(config.GetProtocol(), "https");
    }
}

TEST_F(xloConfigTest, BindDistinctIdFallsBackToDistinctThenMachineId)
{
    xloConfig::SetMachineIdSource(&TestMid);
    // No distinct id has been set, so the original id comes from the machine-id source.
    config.BindDistinctId("", "u1");
    EXPECT_EQ(config.GetOriginalId(), TestMid()) << "no distinct id yet: the machine identifier";
    EXPECT_EQ(config.GetDistinctId(), "u1");
    config.SetDistinctId("u1");
    // Once a distinct id is set, an empty original falls back to it.
    config.BindDistinctId("", "u2");
    EXPECT_EQ(config.GetOriginalId(), "u1");
    EXPECT_EQ(config.GetDistinctId(), "u2");
    // An original id that is given is used as it stands.
    config.BindDistinctId("old", "u3");
    EXPECT_EQ(config.GetOriginalId(), "old");
    // The source is set on the class, not on this config, so it is cleared here before later tests
    // run.
    xloConfig::SetMachineIdSource(nullptr);
}

TEST_F(xloConfigTest, ArchiveStampNamesOneArchive)
{
    config.SetArchiveTimeStamp("1700000000000");
    EXPECT_EQ(config.TakeArchiveTimeStamp(), "1700000000000");
    // Taking the stamp empties it, so the second take gives "".
    EXPECT_EQ(config.TakeArchiveTimeStamp(), "");
}

TEST_F(xloConfigTest, SuperPropertyAndSandbox)
{
    config.SetSuperProperty("channel", "web");
    // A super property of the same name as a built-in one, such as os_name, replaces it.
    config.SetSuperProperty("os_name", "Linux");
    config.EnableSandbox();
    EXPECT_EQ(config.GetSuperProperties()["channel"], "web");
    EXPECT_EQ(config.GetSuperProperties()["os_name"], "Linux");
    EXPECT_EQ(config.GetSandbox(), "True");
}

TEST_F(xloConfigTest, UserAgentIsBuiltOnce)
{
    config.SetAppInfo("", "Tolvarec", "1,0");
    // The user agent reads "Drunel/" with the SDK version, then the OS name and version in
    // parentheses, then the app name and its normalised version.
    EXPECT_EQ(config.GetUserAgent(), "Drunel/2.0.0.1 (Mac OS X 6.1.0) Tolvarec/1.0");
    config.SetAppInfo("", "Other", "2.0");
    // The second SetAppInfo leaves the text unchanged: it was fixed when first built.
    EXPECT_EQ(config.GetUserAgent(), "Drunel/2.0.0.1 (Mac OS X 6.1.0) Tolvarec/1.0");
}

}  // namespace
