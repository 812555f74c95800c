/*
 * Tests CreateSetting, which picks the INI or XML store from the end of the path, and the
 * behaviour both first-generation forms share. SettingTest runs each test once per form through a
 * parameterised fixture. Stores are saved either by SaveFile or by Free when opened with
 * save-on-free. The cases cover round trips of wide text and numbers, rules on empty names and
 * invalid code points, long text, and files that cannot be read.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "SettingTestStore.h"

namespace {

TEST(CreateSetting, ChoosesTheFormByTheLastThreeCharacters)
{
    CTestFolder folder;
    struct Case {
        const char* name;
        const char* firstBytes;  // what a save writes first; null: no store
    } const kCases[] = {
        {"a.XML", "<?xml"}, {"a.xml", "<?xml"}, {"a.Ini", "[S]"},   {"abini", "[S]"},
        {"abxml", "<?xml"}, {"a.xm", nullptr},  {"a.txt", nullptr}, {"", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The folder's own path is long enough: only the name's end decides.
        std::string path = folder.File(c.name);
        SettingPtr setting = OpenSetting(path);
        // A store exists only for names ending in ini or xml, in any letter case and with or
        // without a dot. So abini and abxml qualify, while a.xm, a.txt and the empty name do not.
        ASSERT_EQ(setting != nullptr, c.firstBytes != nullptr);
        if (!setting) continue;
        ASSERT_TRUE(setting->SetString(L"S", L"k", L"v"));
        ASSERT_TRUE(setting->SaveFile());
        // rfind(x, 0) == 0 tests that the file starts with those bytes, so the saved content, not
        // the name, proves which form was chosen.
        EXPECT_EQ(ReadBytes(path).rfind(c.firstBytes, 0), 0u);
    }
    // A null path gives no store.
    EXPECT_EQ(CreateSetting(nullptr, false), nullptr);
    EXPECT_EQ(CreateSetting(L".ini", false), nullptr);  // shorter than five characters
}

class SettingTest : public testing::TestWithParam<const char*> {
protected:
    std::string Path() const { return m_folder.File(GetParam()); }
    CTestFolder m_folder;
};

TEST_P(SettingTest, SaveOnFreeDecidesTheWriteAtFree)
{
    // This temporary store is freed without saving, so no file appears. The next one saves on
    // free, and a third store reads the value back.
    OpenSetting(Path(), false)->SetString(L"S", L"k", L"v");
    EXPECT_FALSE(FileExists(Path()));
    OpenSetting(Path(), true)->SetString(L"S", L"k", L"v");
    EXPECT_STREQ(OpenSetting(Path())->GetString(L"S", L"k", L""), L"v");
}

TEST_P(SettingTest, WideTextRoundTrips)
{
    const std::wstring kTexts[] = {L"caf\u00E9", L"\u4E2D\u6587", L"\U0001F600 smile", L"a\\b", L"line\nfeed"};
    {
        SettingPtr setting = OpenSetting(Path(), true);
        for (size_t i = 0; i < std::size(kTexts); ++i) {
            ASSERT_TRUE(setting->SetString(L"\u00C9t\u00E9", (L"k" + std::to_wstring(i)).c_str(), kTexts[i].c_str()));
        }
        EXPECT_TRUE(setting->SetInteger(nullptr, L"min", LLONG_MIN));
        EXPECT_TRUE(setting->SetDouble(nullptr, L"half", 1.5));
        EXPECT_TRUE(setting->SetBoolean(nullptr, L"off", false));
    }
    SettingPtr setting = OpenSetting(Path());
    // The keys written with a null section land in General, which lists before the accented
    // section, giving two sections.
    ASSERT_EQ(setting->GetSessionCount(), 2);
    EXPECT_STREQ(setting->GetSessionName(0), L"General");
    EXPECT_STREQ(setting->GetSessionName(1), L"\u00C9t\u00E9");
    for (size_t i = 0; i < std::size(kTexts); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(setting->GetString(L"\u00C9t\u00E9", (L"k" + std::to_wstring(i)).c_str(), L""), kTexts[i].c_str());
    }
    EXPECT_EQ(setting->GetInteger(nullptr, L"min", 0), LLONG_MIN);
    // SetDouble stores six decimals, so the raw text is 1.500000 while GetDouble still returns
    // 1.5.
    EXPECT_STREQ(setting->GetString(L"General", L"half", L""), L"1.500000");
    EXPECT_EQ(setting->GetDouble(nullptr, L"half", 0.0), 1.5);
    EXPECT_FALSE(setting->GetBoolean(nullptr, L"off", true));
}

TEST_P(SettingTest, StoreRules)
{
    SettingPtr setting = OpenSetting(Path());
    // Empty section or key names, a lone surrogate and a code point above U+10FFFF are each
    // refused, and the zero count shows nothing was created.
    EXPECT_FALSE(setting->SetString(L"", L"k", L"v"));
    EXPECT_FALSE(setting->SetString(L"S", L"", L"v"));
    EXPECT_FALSE(setting->SetString(L"S", L"k", std::wstring(1, 0xD800).c_str()));
    EXPECT_FALSE(setting->SetString(L"S", L"k", std::wstring(1, 0x110000).c_str()));
    EXPECT_EQ(setting->GetSessionCount(), 0);
    // A null value is stored as empty text. The key is listed, yet GetString returns the default
    // for it. An empty section name does not mean General, so that read also gives the default.
    EXPECT_TRUE(setting->SetString(nullptr, L"k", nullptr));
    EXPECT_STREQ(setting->GetString(nullptr, L"k", L"default"), L"default");
    EXPECT_STREQ(setting->GetString(L"", L"k", L"default"), L"default");
    EXPECT_EQ(setting->GetSessionKeyCount(0), 1);
    EXPECT_STREQ(setting->GetSessionValue(0, 0), L"");
    EXPECT_EQ(setting->GetSessionName(1), nullptr);
    // Section A sorts before General, so index 0 now names A. GetInteger reads only the leading
    // digits of 12abc, giving 12.
    EXPECT_TRUE(setting->SetString(L"A", L"k", L"12abc"));
    EXPECT_STREQ(setting->GetSessionName(0), L"A");
    EXPECT_EQ(setting->GetInteger(L"A", L"k", 0), 12);
    EXPECT_TRUE(setting->DelKey(L"A", L"k"));
    EXPECT_FALSE(setting->DelKey(L"A", L"k"));
    // After its only key is deleted, A stays listed with no keys.
    EXPECT_EQ(setting->GetSessionKeyCount(0), 0);
}

TEST_P(SettingTest, LongTextHasNoLengthLimit)
{
    std::wstring value(5000, L'\u4E2D');
    std::wstring key(3000, L'k');
    OpenSetting(Path(), true)->SetString(L"S", key.c_str(), value.c_str());
    // The value is compared as a whole wide string, so any cut in the key or the value would fail.
    EXPECT_EQ(OpenSetting(Path())->GetString(L"S", key.c_str(), L""), value);
}

TEST_P(SettingTest, AFileThatCannotBeReadGivesAnEmptyStore)
{
    // A folder at the store's path makes both the read and the save fail: the store opens empty
    // and SaveFile reports false. Missing files of either form still give a store.
    ASSERT_EQ(mkdir(Path().c_str(), 0755), 0);
    SettingPtr setting = OpenSetting(Path());
    ASSERT_TRUE(setting);
    EXPECT_EQ(setting->GetSessionCount(), 0);
    ASSERT_TRUE(setting->SetString(L"S", L"k", L"v"));
    EXPECT_FALSE(setting->SaveFile());
    EXPECT_TRUE(OpenSetting(m_folder.File("missing.ini")));
    EXPECT_TRUE(OpenSetting(m_folder.File("missing.xml")));
}

INSTANTIATE_TEST_SUITE_P(BothForms, SettingTest, testing::Values("settings.ini", "settings.xml"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // substr(9) drops the nine characters of "settings.", naming the
                             // instances ini and xml.
                             return std::string(info.param).substr(9);
                         });

}  // namespace
