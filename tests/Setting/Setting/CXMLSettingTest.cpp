#include <gtest/gtest.h>

#include <string>

#include "SettingTestStore.h"

namespace {

TEST(XmlSetting, WritesTheGoldenFileAndRefusesNonNames)
{
    CTestFolder folder;
    std::string path = folder.File("settings.xml");
    {
        SettingPtr setting = OpenSetting(path, true);
        EXPECT_FALSE(setting->SetString(L"a b", L"k", L"v"));
        EXPECT_FALSE(setting->SetString(L"S", L"1k", L"v"));
        ASSERT_TRUE(setting->SetString(L"\u00C9t\u00E9", L"k", L"\u4E2D & \""));
    }
    EXPECT_EQ(ReadBytes(path),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
              "<doc>\n"
              "    <\xC3\x89t\xC3\xA9 k='\xE4\xB8\xAD &amp; &quot;' />\n"
              "</doc>\n");
}

TEST(XmlSetting, ReadsWhatTheSecondGenerationReads)
{
    CTestFolder folder;
    std::string path = folder.File("settings.xml");
    WriteBytes(path, "<root><B k=\"1\"/><A/><B k=\"2\" j=\"&#x4E2D;\"/></root>");
    SettingPtr setting = OpenSetting(path);
    ASSERT_EQ(setting->GetSessionCount(), 2);
    EXPECT_EQ(setting->GetSessionKeyCount(0), 0);
    EXPECT_STREQ(setting->GetString(L"B", L"k", L""), L"2");
    EXPECT_STREQ(setting->GetString(L"B", L"j", L""), L"\u4E2D");
}

TEST(XmlSetting, LeavesOutNamesThatAreNotUtf8)
{
    CTestFolder folder;
    std::string path = folder.File("settings.xml");
    // Cut at the bad byte, "\xFF" would be an empty section and "A\xFF" would merge into "A".
    WriteBytes(path, "<doc><A k=\"1\"/><\xFF j=\"2\"/><A\xFF i=\"3\"/><C a\xFF=\"5\" b=\"4\"/></doc>");
    {
        SettingPtr setting = OpenSetting(path, true);
        ASSERT_EQ(setting->GetSessionCount(), 2);
        EXPECT_STREQ(setting->GetSessionName(0), L"A");
        EXPECT_EQ(setting->GetSessionKeyCount(0), 1);
        EXPECT_STREQ(setting->GetSessionKey(1, 0), L"b");
        EXPECT_EQ(setting->GetSessionKeyCount(1), 1);
    }
    SettingPtr again = OpenSetting(path);
    ASSERT_EQ(again->GetSessionCount(), 2);
    EXPECT_STREQ(again->GetString(L"A", L"k", L""), L"1");
    EXPECT_STREQ(again->GetString(L"C", L"b", L""), L"4");
}

}  // namespace
