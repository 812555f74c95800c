// Reading the application's settings file: what the file sets is read, a key
// it leaves out, leaves empty or cannot hold keeps its built-in value, and
// the file is only read, never written.
#include "CAppSetting.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TestFolder.h"

namespace {

const char kFileName[] = "appconfig.en_US.xml";

std::string ConfigXml(const std::string& attributes)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<doc>\n<AppConfig " + attributes + "/>\n</doc>\n";
}

std::string ReadBack(const std::string& path)
{
    std::ostringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    return bytes.str();
}

TEST(CAppSetting, AFileSetsWhatItNamesAndTheRestKeepsItsBuiltInValue)
{
    CTestFolder noFile;
    const CAppSetting builtIn(noFile.File(kFileName));
    EXPECT_TRUE(noFile.Entries().empty()) << "a missing file is not made";

    // Two values a character reference makes unstorable: a surrogate and U+0000.
    const std::string text = ConfigXml(
        "PRODUCT_NAME=\"Restorer\" HOME_PAGE_URL=\"https://h.test/\" SUPPORT_HOST=\"support.test\" "
        "ANDROID_RECOVERY_NAME=\"Phone tool\" HELP_URL=\"\" FEEDBACK_URL=\"https://f.test/&#xD800;\" "
        "CONTACTS_US_URL=\"https://c&#0;.test/\" APP_VERSION=\"9\" VERSION=\"9\"");
    CTestFolder folder;
    const std::string path = folder.Write(kFileName, text);
    const CAppSetting setting(path);
    EXPECT_EQ(ReadBack(path), text) << "the file is never written";

    struct tagCase {
        const char* why;
        std::string CAppSetting::*value;
        const char* expected;  // null: the built-in value
    };
    const tagCase kCases[] = {
        {"set", &CAppSetting::m_productName, "Restorer"},
        {"set", &CAppSetting::m_homePageUrl, "https://h.test/"},
        {"set where the built-in is empty", &CAppSetting::m_supportHost, "support.test"},
        {"set where the built-in is empty", &CAppSetting::m_androidRecoveryName, "Phone tool"},
        {"stored empty", &CAppSetting::m_helpUrl, nullptr},
        {"damaged by a surrogate", &CAppSetting::m_feedbackUrl, nullptr},
        {"damaged by U+0000", &CAppSetting::m_contactsUsUrl, nullptr},
        {"missing", &CAppSetting::m_uninstallPageUrl, nullptr},
        {"missing", &CAppSetting::m_analyticsHost, nullptr},
        {"never read from the file", &CAppSetting::m_appVersion, nullptr},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        if (c.expected) {
            EXPECT_EQ(setting.*c.value, c.expected);
            EXPECT_NE(builtIn.*c.value, c.expected);
        } else {
            EXPECT_EQ(setting.*c.value, builtIn.*c.value);
        }
    }
    // The fallbacks above are told apart from what the file held.
    EXPECT_FALSE(builtIn.m_helpUrl.empty());
    EXPECT_EQ(builtIn.m_appVersion, CAppSetting::AppVersion());
}

TEST(CAppSetting, AFileThatCannotBeReadSetsNothing)
{
    CTestFolder noFile;
    const CAppSetting builtIn(noFile.File(kFileName));
    const char* const kTexts[] = {
        "<doc><Other PRODUCT_NAME=\"X\"/></doc>",         // the key in another group
        "<doc><AppConfig PRODUCT_NAME=",                  // cut short
        "<doc><AppConfig PRODUCT_NAME=\"\xFF\"/></doc>",  // not UTF-8
    };
    for (const char* text : kTexts) {
        SCOPED_TRACE(text);
        CTestFolder folder;
        const CAppSetting setting(folder.Write(kFileName, text));
        EXPECT_EQ(setting.m_productName, builtIn.m_productName);
    }
}

// Nothing is sent to a support, feedback or analytics host until the
// deployment's file names one.
TEST(CAppSetting, NoHostUntilTheFileNamesOne)
{
    CTestFolder noFile;
    const CAppSetting setting(noFile.File(kFileName));
    EXPECT_EQ(setting.m_supportHost, "");
    EXPECT_EQ(setting.m_userCenterHost, "");
    EXPECT_EQ(setting.m_analyticsHost, "");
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
