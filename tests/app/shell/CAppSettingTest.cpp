#include "CAppSetting.h"

#include <gtest/gtest.h>

#include "CAppDir.h"
#include "TestFolder.h"

namespace {

struct tagDefault {
    const char* key;
    std::string CAppSetting::*value;
    const char* expected;
};

// Every key with the value it has when the file does not set it.
const tagDefault kDefaults[] = {
    {"BRAND_KIND", &CAppSetting::m_brandKind, "zuvelarec"},
    {"VER_KIND", &CAppSetting::m_verKind, "retail"},
    {"PRODUCT_CODE", &CAppSetting::m_productCode, "dwepkultor"},
    {"PRODUCT_NAME", &CAppSetting::m_productName, "ZuvelarecMac版"},
    {"HOME_PAGE_URL", &CAppSetting::m_homePageUrl, "https://www.zuvelarec.example/mac/"},
    {"HELP_URL", &CAppSetting::m_helpUrl, "https://www.zuvelarec.example/mac/help/"},
    {"FEEDBACK_URL", &CAppSetting::m_feedbackUrl, "https://www.zuvelarec.example/feedback/"},
    {"CONTACTS_US_URL", &CAppSetting::m_contactsUsUrl, "https://www.zuvelarec.example/contact/"},
    {"OFFICIAL_WECHAT_URL", &CAppSetting::m_officialWechatUrl, "https://www.zuvelarec.example/wechat/"},
    {"OFFICIAL_WEIBO_URL", &CAppSetting::m_officialWeiboUrl, "https://www.zuvelarec.example/weibo/"},
    {"OFFICIAL_EMAIL_URL", &CAppSetting::m_officialEmailUrl, "support@zuvelarec.example"},
    {"LEGAL_STATEMENT_URL", &CAppSetting::m_legalStatementUrl, "https://www.zuvelarec.example/legal/"},
    {"USER_LICENSE_URL", &CAppSetting::m_userLicenseUrl, "https://www.zuvelarec.example/license/"},
    {"PRIVACY_POLICY_URL", &CAppSetting::m_privacyPolicyUrl, "https://www.zuvelarec.example/privacy/"},
    {"WELCOME_PAGE_URL", &CAppSetting::m_welcomePageUrl, "https://www.zuvelarec.example/mac/welcome/"},
    {"UNINSTALL_PAGE_URL", &CAppSetting::m_uninstallPageUrl, "https://www.zuvelarec.example/mac/uninstall/"},
    {"INFO_STUDIO_DESCRIBE", &CAppSetting::m_infoStudioDescribe, "Zuvelarec Software"},
    {"INFO_COPYRIGHT", &CAppSetting::m_infoCopyright, "Copyright © Zuvelarec Software. All rights reserved."},
    {"BRAND_HOME_PAGE_URL", &CAppSetting::m_brandHomePageUrl, "https://www.zuvelarec.example/"},
    {"EXPORT_HELP_PAGE_URL", &CAppSetting::m_exportHelpPageUrl, "https://www.zuvelarec.example/mac/help/export/"},
    {"NO_DATA_PAGE_URL", &CAppSetting::m_noDataPageUrl, "https://www.zuvelarec.example/mac/help/no-data/"},
    {"APPLE_RECOVERY_DOWNLOAD_URL", &CAppSetting::m_appleRecoveryDownloadUrl,
     "https://www.zuvelarec.example/phone/download/"},
    {"ANDROID_RECOVERY_HOME_PAGE_URL", &CAppSetting::m_androidRecoveryHomePageUrl,
     "https://www.zuvelarec.example/android/"},
    // The companion products are neutral until the deployment names them.
    {"APPLE_RECOVERY_NAME", &CAppSetting::m_appleRecoveryName, ""},
    {"APPLE_RECOVERY_DESCRIBE", &CAppSetting::m_appleRecoveryDescribe, ""},
    {"APPLE_RECOVERY_IMAGE", &CAppSetting::m_appleRecoveryImage, ""},
    {"APPLE_RECOVERY_GUID", &CAppSetting::m_appleRecoveryGuid, ""},
    {"ANDROID_RECOVERY_NAME", &CAppSetting::m_androidRecoveryName, ""},
    {"ANDROID_RECOVERY_DESCRIBE", &CAppSetting::m_androidRecoveryDescribe, ""},
    {"ANDROID_RECOVERY_IMAGE", &CAppSetting::m_androidRecoveryImage, ""},
    {"ANDROID_RECOVERY_GUID", &CAppSetting::m_androidRecoveryGuid, ""},
    {"SUPPORT_HOST", &CAppSetting::m_supportHost, ""},  // no support host until the deployment names one
    {"USER_CENTER_HOST", &CAppSetting::m_userCenterHost, ""},  // nor a feedback host
    {"ANALYTICS_HOST", &CAppSetting::m_analyticsHost, ""},  // nor an analytics host
};

std::string ConfigXml(const std::string& attributes)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<doc>\n<AppConfig " + attributes + "/>\n</doc>\n";
}

TEST(CAppSetting, EveryKeyHasItsBuiltInValueWithoutAFile)
{
    CTestFolder folder;
    CAppSetting setting(folder.File("appconfig.en_US.xml"));
    for (const tagDefault& d : kDefaults) {
        SCOPED_TRACE(d.key);
        EXPECT_EQ(setting.*d.value, d.expected);
    }
    EXPECT_EQ(setting.m_appVersion, "1.0.1.7");
    EXPECT_TRUE(folder.Entries().empty()) << "the configuration is never written";
}

TEST(CAppSetting, FileValuesOverrideAndEmptyValuesDoNot)
{
    struct Case {
        const char* why;
        std::string fileText;
        std::string CAppSetting::*value;
        const char* expected;
    };
    const Case kCases[] = {
        {"set product name", ConfigXml("PRODUCT_NAME=\"Restorer\""), &CAppSetting::m_productName, "Restorer"},
        {"empty product name", ConfigXml("PRODUCT_NAME=\"\""), &CAppSetting::m_productName, "ZuvelarecMac版"},
        {"uninstall page missing", ConfigXml("HOME_PAGE_URL=\"https://h.test/\""), &CAppSetting::m_uninstallPageUrl,
         "https://www.zuvelarec.example/mac/uninstall/"},
        {"set home page", ConfigXml("HOME_PAGE_URL=\"https://h.test/\""), &CAppSetting::m_homePageUrl,
         "https://h.test/"},
        {"set support host", ConfigXml("SUPPORT_HOST=\"support.test\""), &CAppSetting::m_supportHost,
         "support.test"},
        {"set companion name", ConfigXml("ANDROID_RECOVERY_NAME=\"Phone tool\""),
         &CAppSetting::m_androidRecoveryName, "Phone tool"},
        {"set user-centre host", ConfigXml("USER_CENTER_HOST=\"uc.test\""), &CAppSetting::m_userCenterHost, "uc.test"},
        {"set analytics host", ConfigXml("ANALYTICS_HOST=\"sa.test\""), &CAppSetting::m_analyticsHost, "sa.test"},
        {"key in another group", "<doc><Other PRODUCT_NAME=\"X\"/></doc>", &CAppSetting::m_productName,
         "ZuvelarecMac版"},
        {"version is not read from the file", ConfigXml("APP_VERSION=\"9\" VERSION=\"9\""),
         &CAppSetting::m_appVersion, "1.0.1.7"},
        {"damaged file", "<doc><AppConfig PRODUCT_NAME=", &CAppSetting::m_productName, "ZuvelarecMac版"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CTestFolder folder;
        CAppSetting setting(folder.Write("appconfig.en_US.xml", c.fileText));
        EXPECT_EQ(setting.*c.value, c.expected);
    }
}

TEST(CAppSetting, SingletonLivesFromCreationToRelease)
{
    EXPECT_EQ(CAppSetting::GetAppSetting(), nullptr);
    EXPECT_TRUE(CAppSetting::CreateAppSetting());
    ASSERT_NE(CAppSetting::GetAppSetting(), nullptr);
    EXPECT_EQ(CAppSetting::GetAppSetting()->m_appVersion, CAppSetting::AppVersion());
    CAppSetting::ReleaseAppSetting();
    EXPECT_EQ(CAppSetting::GetAppSetting(), nullptr);
    CAppSetting::ReleaseAppSetting();
}

}  // namespace
