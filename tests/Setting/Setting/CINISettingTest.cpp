/*
 * Tests the first-generation INI store through the wide-character ISetting interface, with files
 * in a temporary folder. Files are written as raw bytes and read back whole, so each test pins
 * both what the reader makes of given bytes and the exact bytes a save produces. The cases cover
 * backslash escapes, empty section names and keys, and text that could read back as extra lines.
 */
#include <gtest/gtest.h>

#include <string>

#include "SettingTestStore.h"

namespace {

class IniSettingTest : public testing::Test {
protected:
    std::string Path() const { return m_folder.File("settings.ini"); }
    CTestFolder m_folder;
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
        // Passing true saves on Free, which runs when the SettingPtr leaves this block, so the
        // file is complete before it is read.
        SettingPtr setting = OpenSetting(Path(), true);
        ASSERT_TRUE(setting->SetString(L"dir\\x", L"key\\", L"C:\\dir"));
        ASSERT_TRUE(setting->SetString(L"dir\\x", L"\\x0041", L"\u00E9\u4E2D\U0001F600"));
        ASSERT_TRUE(setting->SetString(nullptr, L"a=b", L"one\ntwo"));
    }
    // Values double a backslash. A key escapes one only where it would start escape-like text, as
    // \x005c. An = in a key and a line feed in a value become \x escapes. U+00E9 is written as one
    // byte, and higher characters become \x escapes, the emoji as its UTF-16 pair.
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
    // The first line comes before any header, so it goes to General. Both [ ] and [] read as the
    // empty section name, so the two headers merge into one section holding =v, k=w and after=x.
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
    // Freeing the store opened with true saves it, and the reopen checks that the empty section
    // name and empty key survived the write.
    setting.reset();

    SettingPtr again = OpenSetting(Path());
    ASSERT_EQ(again->GetSessionCount(), 2);
    EXPECT_STREQ(again->GetSessionName(0), L"");
    EXPECT_EQ(again->GetSessionKeyCount(0), 3);
    EXPECT_STREQ(again->GetSessionValue(1, 0), L"top");
}

TEST_F(IniSettingTest, NoTextCanAddKeysOrSections)
{
    struct Case {
        const char* why;
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* value;
    } const kCases[] = {
        {"section header in a value", L"S", L"k", L"x\n[evil]\nk=v"},
        {"= in a key", L"S", L"a=b", L"v"},
        {"header in a key", L"S", L"[evil]", L"v"},
        {"comment mark in front of a key", L"S", L";k", L"v"},
        {"line feed in a section name", L"x]\n[y", L"k", L"v"},
        {"escape-like text after a single backslash in a key", L"S", L"a\\u4E2D", L"v"},
        {"backslash at the end of a key", L"a\\", L"k\\", L"\\"},
        {"escape-like text in a value", L"S", L"k", L"\\x0041\\"},
        {"blanks the reader would trim", L" S ", L" k ", L" v "},
        {"character above U+FFFF in a name", L"\U0001F600", L"k", L"v"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // Each case starts with no file, so the single section and key read back come only from
        // this case's SetString.
        unlink(Path().c_str());
        // The temporary store is freed at the end of this statement, which saves it.
        OpenSetting(Path(), true)->SetString(c.section, c.key, c.value);
        SettingPtr setting = OpenSetting(Path());
        // Exactly one section and one key, each holding its original text, show that no escape let
        // text spill into another field or line.
        ASSERT_EQ(setting->GetSessionCount(), 1);
        EXPECT_STREQ(setting->GetSessionName(0), c.section);
        ASSERT_EQ(setting->GetSessionKeyCount(0), 1);
        EXPECT_STREQ(setting->GetSessionKey(0, 0), c.key);
        EXPECT_STREQ(setting->GetSessionValue(0, 0), c.value);
    }
}

}  // namespace
