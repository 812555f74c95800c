#include <gtest/gtest.h>

#include <string>

#include "SettingTestStore.h"

namespace {

class IniSettingTest : public testing::Test {
protected:
    std::string Path() const { return m_folder.Path("settings.ini"); }
    CTempFolder m_folder;
};

TEST_F(IniSettingTest, BackslashesArePairedInValuesOnly)
{
    WriteBytes(Path(), "[a\\\\b]\nk\\\\=v\\\\w\\\\\\x0041\nu=\\u4E2D\xE9\n");
    SettingPtr setting = OpenSetting(Path());
    EXPECT_STREQ(setting->GetSessionName(0), L"a\\\\b");
    EXPECT_STREQ(setting->GetSessionKey(0, 0), L"k\\\\");
    EXPECT_STREQ(setting->GetSessionValue(0, 0), L"v\\w\\A");
    EXPECT_STREQ(setting->GetString(L"a\\\\b", L"u", L""), L"\u4E2D\u00E9");
}

TEST_F(IniSettingTest, WritesTheGoldenFile)
{
    {
        SettingPtr setting = OpenSetting(Path(), true);
        ASSERT_TRUE(setting->SetString(L"dir\\x", L"key\\", L"C:\\dir"));
        ASSERT_TRUE(setting->SetString(L"dir\\x", L"\\x0041", L"\u00E9\u4E2D\U0001F600"));
        ASSERT_TRUE(setting->SetString(nullptr, L"a=b", L"one\ntwo"));
    }
    EXPECT_EQ(ReadBytes(Path()),
              "[General]\n"
              "a\\x003db=one\\x000atwo\n"
              "[dir\\x]\n"
              "\\x005cx0041=\xE9\\x4e2d\\xd83d\\xde00\n"
              "key\\=C:\\\\dir\n");
    SettingPtr again = OpenSetting(Path());
    EXPECT_STREQ(again->GetString(L"dir\\x", L"key\\", L""), L"C:\\dir");
    EXPECT_STREQ(again->GetString(L"dir\\x", L"\\x0041", L""), L"\u00E9\u4E2D\U0001F600");
    EXPECT_STREQ(again->GetString(nullptr, L"a=b", L""), L"one\ntwo");
}

TEST_F(IniSettingTest, KeepsEmptyNamesAndKeysFromTheFile)
{
    WriteBytes(Path(), "=top\n[ ]\n=v\nk=w\n[]\nafter=x\n");
    SettingPtr setting = OpenSetting(Path(), true);
    ASSERT_EQ(setting->GetSessionCount(), 2);
    EXPECT_STREQ(setting->GetSessionName(0), L"");
    ASSERT_EQ(setting->GetSessionKeyCount(0), 3);
    EXPECT_STREQ(setting->GetSessionKey(0, 0), L"");
    EXPECT_STREQ(setting->GetSessionValue(0, 0), L"v");
    EXPECT_STREQ(setting->GetSessionKey(0, 1), L"after");
    EXPECT_STREQ(setting->GetSessionName(1), L"General");
    EXPECT_STREQ(setting->GetSessionValue(1, 0), L"top");
    setting.reset();

    SettingPtr again = OpenSetting(Path());
    ASSERT_EQ(again->GetSessionCount(), 2);
    EXPECT_STREQ(again->GetSessionName(0), L"");
    EXPECT_EQ(again->GetSessionKeyCount(0), 3);
    EXPECT_STREQ(again->GetSessionValue(1, 0), L"top");
}

}  // namespace
