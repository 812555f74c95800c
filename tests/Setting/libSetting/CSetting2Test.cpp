/*
 * Tests the second-generation store (ISetting2) over both the INI and XML forms, each test running
 * once per form. Its Create opens a store by mode in a temporary folder. The tests pin the
 * null-section rule, typed reads and writes, refusal of non-UTF-8 text, byte-order listing with
 * indexes that follow changes, DelKey, and how the mode decides loading and saving. The last tests
 * cover failed saves, a null path and an unknown type.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Setting2TestStore.h"

namespace {

// The store behaves the same over both file forms.
class Setting2Test : public testing::TestWithParam<int> {
protected:
    // The file name has no extension; the form comes from GetParam, so one name serves both forms.
    SettingPtr Create(int mode, const std::string& name = "settings")
    {
        return OpenSetting(m_folder.File(name), GetParam(), mode);
    }

    CTestFolder m_folder;
};

TEST_P(Setting2Test, NullSectionMeansGeneral)
{
    SettingPtr setting = Create(kModeNone);
    ASSERT_TRUE(setting);
    EXPECT_TRUE(setting->SetString(nullptr, "k", "v"));
    EXPECT_STREQ(setting->GetString("General", "k", "d"), "v");
    EXPECT_STREQ(setting->GetString(nullptr, "k", "d"), "v");
    // Only null maps to General. An empty section name is a different name with no keys, so the
    // read gives the default.
    EXPECT_STREQ(setting->GetString("", "k", "d"), "d");
    EXPECT_STREQ(setting->GetSessionName(0), "General");
}

TEST_P(Setting2Test, AnEmptyValueReadsAsTheDefaultButIsListed)
{
    SettingPtr setting = Create(kModeNone);
    EXPECT_TRUE(setting->SetString("S", "k", ""));
    EXPECT_STREQ(setting->GetString("S", "k", "d"), "d");
    // A null default comes back as null, so a caller can tell a missing or empty value from any
    // text.
    EXPECT_EQ(setting->GetString("S", "k", nullptr), nullptr);
    EXPECT_EQ(setting->GetInteger("S", "k", 7), 7);
    EXPECT_EQ(setting->GetDouble("S", "k", 2.5), 2.5);
    // Typed reads treat an empty value like a missing one and return the default.
    EXPECT_TRUE(setting->GetBoolean("S", "k", true));
    EXPECT_EQ(setting->GetSessionKeyCount(0), 1);
    EXPECT_STREQ(setting->GetSessionKey(0, 0), "k");
    EXPECT_STREQ(setting->GetSessionValue(0, 0), "");
}

TEST_P(Setting2Test, TypedReads)
{
    SettingPtr setting = Create(kModeNone);
    // Reads parse leading text: the integer stops at the first non-digit, so 1.5 gives 1 and abc
    // gives 0. Boolean is false only for exactly 0 or for false in any letter case, so 0.0 and "
    // 0" read as true.
    struct Case {
        const char* text;
        long long integer;
        double real;
        bool boolean;
    } const kCases[] = {
        {"12abc", 12, 12.0, true}, {"abc", 0, 0.0, true},  {"0", 0, 0.0, false},
        {"FALSE", 0, 0.0, false},  {"0.0", 0, 0.0, true},  {" 0", 0, 0.0, true},
        {"1.5", 1, 1.5, true},     {"-3", -3, -3.0, true}, {"false", 0, 0.0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(setting->SetString("T", "v", c.text));
        EXPECT_EQ(setting->GetInteger("T", "v", 99), c.integer);
        EXPECT_EQ(setting->GetDouble("T", "v", 99.0), c.real);
        // The default passed is the opposite of the expected result, so the default alone can
        // never make the check pass.
        EXPECT_EQ(setting->GetBoolean("T", "v", !c.boolean), c.boolean);
    }
    EXPECT_EQ(setting->GetInteger("T", "missing", 99), 99);
    // A null section and key together give the default.
    EXPECT_EQ(setting->GetInteger(nullptr, nullptr, 98), 98);
}

TEST_P(Setting2Test, TypedWrites)
{
    SettingPtr setting = Create(kModeNone);
    EXPECT_TRUE(setting->SetInteger("T", "min", LLONG_MIN));
    // LLONG_MIN is written in full as decimal text and reads back unchanged.
    EXPECT_STREQ(setting->GetString("T", "min", ""), "-9223372036854775808");
    EXPECT_EQ(setting->GetInteger("T", "min", 0), LLONG_MIN);
    EXPECT_TRUE(setting->SetDouble("T", "half", 1.5));
    EXPECT_STREQ(setting->GetString("T", "half", ""), "1.500000");
    EXPECT_TRUE(setting->SetBoolean("T", "yes", true));
    EXPECT_TRUE(setting->SetBoolean("T", "no", false));
    EXPECT_STREQ(setting->GetString("T", "yes", ""), "1");
    EXPECT_STREQ(setting->GetString("T", "no", ""), "0");
    // Typed writes follow SetString's rules and refuse empty section or key names.
    EXPECT_FALSE(setting->SetInteger("", "k", 1));
    EXPECT_FALSE(setting->SetBoolean("T", "", true));
}

TEST_P(Setting2Test, SetStringRules)
{
    SettingPtr setting = Create(kModeNone);
    // A null value stores empty text. An empty or null key and an empty section name are each
    // refused, leaving only General.
    EXPECT_TRUE(setting->SetString(nullptr, "k", nullptr));
    EXPECT_EQ(setting->GetSessionKeyCount(0), 1);
    EXPECT_STREQ(setting->GetSessionValue(0, 0), "");
    EXPECT_FALSE(setting->SetString("S", "", "v"));
    EXPECT_FALSE(setting->SetString("S", nullptr, "v"));
    EXPECT_FALSE(setting->SetString("", "k", "v"));
    EXPECT_EQ(setting->GetSessionCount(), 1);
    EXPECT_TRUE(setting->SetString(nullptr, "k", "new"));
    EXPECT_STREQ(setting->GetString(nullptr, "k", ""), "new");
}

TEST_P(Setting2Test, RefusesTextThatIsNotUtf8)
{
    SettingPtr setting = Create(kModeNone);
    // Three byte sequences that are not valid UTF-8 are each refused, one in each position, and no
    // section is made. Valid UTF-8 is then accepted.
    EXPECT_FALSE(setting->SetString("S", "k", "caf\xE9"));
    EXPECT_FALSE(setting->SetString("S", "k\xC0\xAF", "v"));
    EXPECT_FALSE(setting->SetString("S\xED\xA0\x80", "k", "v"));
    EXPECT_EQ(setting->GetSessionCount(), 0);
    EXPECT_TRUE(setting->SetString("S", "k", "caf\xC3\xA9"));
}

TEST_P(Setting2Test, EnumeratesInByteOrder)
{
    SettingPtr setting = Create(kModeNone);
    // Sorting is by byte value, so uppercase comes before lowercase and the multi-byte name comes
    // last. Keys therefore run B, a, b, and sections run Zeta, alpha, z, then the accented name.
    for (const char* section : {"alpha", "Zeta", "\xC3\xA9t\xC3\xA9", "z"}) {
        for (const char* key : {"b", "a", "B"}) ASSERT_TRUE(setting->SetString(section, key, section));
    }
    std::vector<std::string> names;
    for (int i = 0; i < setting->GetSessionCount(); ++i) {
        names.push_back(setting->GetSessionName(i));
        ASSERT_EQ(setting->GetSessionKeyCount(i), 3);
        EXPECT_STREQ(setting->GetSessionKey(i, 0), "B");
        EXPECT_STREQ(setting->GetSessionKey(i, 2), "b");
        EXPECT_STREQ(setting->GetSessionValue(i, 1), names.back().c_str());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "alpha", "z", "\xC3\xA9t\xC3\xA9"}));
    // Backwards and by jumps, from wherever the last call left off.
    EXPECT_STREQ(setting->GetSessionName(1), "alpha");
    EXPECT_STREQ(setting->GetSessionKey(3, 1), "a");
    EXPECT_STREQ(setting->GetSessionKey(3, 0), "B");
    EXPECT_STREQ(setting->GetSessionName(0), "Zeta");
    EXPECT_STREQ(setting->GetSessionValue(2, 2), "z");
}

TEST_P(Setting2Test, OutOfRangeIndexesAnswerNothing)
{
    SettingPtr setting = Create(kModeNone);
    // With no sections, even index 0 is out of range and gives null.
    EXPECT_EQ(setting->GetSessionName(0), nullptr);
    ASSERT_TRUE(setting->SetString("S", "k", "v"));
    EXPECT_EQ(setting->GetSessionName(-1), nullptr);
    EXPECT_EQ(setting->GetSessionName(setting->GetSessionCount()), nullptr);
    // Out-of-range section indexes give a key count of 0; key and value lookups give null.
    EXPECT_EQ(setting->GetSessionKeyCount(1), 0);
    EXPECT_EQ(setting->GetSessionKeyCount(-1), 0);
    EXPECT_EQ(setting->GetSessionKey(0, 1), nullptr);
    EXPECT_EQ(setting->GetSessionKey(0, -1), nullptr);
    EXPECT_EQ(setting->GetSessionValue(1, 0), nullptr);
    EXPECT_STREQ(setting->GetSessionValue(0, 0), "v");
}

TEST_P(Setting2Test, IndexesFollowChangesOfTheStore)
{
    SettingPtr setting = Create(kModeNone);
    ASSERT_TRUE(setting->SetString("b", "k", "1"));
    ASSERT_TRUE(setting->SetString("c", "k", "2"));
    EXPECT_STREQ(setting->GetSessionName(1), "c");
    // A section that sorts first shifts the others up, so index 1 now names b.
    ASSERT_TRUE(setting->SetString("a", "k", "0"));
    EXPECT_STREQ(setting->GetSessionName(1), "b");
    EXPECT_STREQ(setting->GetSessionName(2), "c");

    EXPECT_STREQ(setting->GetSessionKey(1, 0), "k");
    // The new key a sorts before k, and deleting it moves k back to index 0.
    ASSERT_TRUE(setting->SetString("b", "a", "x"));
    EXPECT_STREQ(setting->GetSessionKey(1, 0), "a");
    ASSERT_TRUE(setting->DelKey("b", "a"));
    EXPECT_STREQ(setting->GetSessionKey(1, 0), "k");
}

TEST_P(Setting2Test, DelKey)
{
    SettingPtr setting = Create(kModeNone);
    ASSERT_TRUE(setting->SetString("S", "k", "v"));
    ASSERT_TRUE(setting->SetString(nullptr, "g", "v"));
    // DelKey returns true only when it removed an existing key.
    EXPECT_FALSE(setting->DelKey("S", "missing"));
    EXPECT_FALSE(setting->DelKey("Missing", "k"));
    EXPECT_FALSE(setting->DelKey("S", ""));
    EXPECT_FALSE(setting->DelKey("S", nullptr));
    EXPECT_TRUE(setting->DelKey("S", "k"));
    // Deleting S's last key leaves S listed with no keys, after General.
    EXPECT_EQ(setting->GetSessionCount(), 2);
    EXPECT_EQ(setting->GetSessionKeyCount(1), 0);
    EXPECT_FALSE(setting->DelKey("S", "k"));
    // Unlike the reads, DelKey with an empty section name reaches General's key g.
    EXPECT_TRUE(setting->DelKey("", "g"));
    EXPECT_STREQ(setting->GetString(nullptr, "g", "gone"), "gone");
}

TEST_P(Setting2Test, ModeDecidesReadingAndWriting)
{
    std::string path = m_folder.File("settings");
    {
        // kModeLoad reads the file but does not save on free, so the key set here never reaches
        // disk.
        SettingPtr readOnly = Create(kModeLoad);
        ASSERT_TRUE(readOnly);
        EXPECT_EQ(readOnly->GetSessionCount(), 0);
        readOnly->SetString("S", "k", "v");
    }
    EXPECT_FALSE(FileExists(path));
    {
        SettingPtr writer = Create(kModeSave);
        writer->SetString("S", "k", "written");
    }
    ASSERT_TRUE(FileExists(path));
    EXPECT_STREQ(Create(kModeLoad)->GetString("S", "k", ""), "written");
    // Neither kModeNone nor kModeSave reads the file. The kModeSave store's free writes an empty
    // store, which the next kModeLoad read confirms.
    EXPECT_EQ(Create(kModeNone)->GetSessionCount(), 0);
    EXPECT_EQ(Create(kModeSave)->GetSessionCount(), 0);  // and writes an empty file
    EXPECT_EQ(Create(kModeLoad)->GetSessionCount(), 0);

    // Modes 3 and 4 read and write back: the key of mode 3 survives mode 4.
    for (int mode : {kModeLoadSave, kModeBoth}) {
        std::string key = "m" + std::to_string(mode);
        // The temporary store is freed at the end of the statement, which saves the key.
        Create(mode)->SetString("S", key.c_str(), "1");
        EXPECT_STREQ(Create(kModeLoad)->GetString("S", key.c_str(), ""), "1");
    }
    EXPECT_STREQ(Create(kModeLoad)->GetString("S", "m3", ""), "1");
}

TEST_P(Setting2Test, SaveFileWritesWhateverTheMode)
{
    SettingPtr setting = Create(kModeLoad);
    ASSERT_TRUE(setting->SetString("S", "k", "v"));
    // SaveFile writes even in kModeLoad. The folder then holds only the store's file, with no side
    // files.
    EXPECT_TRUE(setting->SaveFile());
    EXPECT_STREQ(Create(kModeLoad)->GetString("S", "k", ""), "v");
    EXPECT_EQ(m_folder.Entries(), std::vector<std::string>{"settings"});
}

TEST_P(Setting2Test, AFailedSaveIsReported)
{
    // A folder at the path, and a path under a missing folder, both make SaveFile return false,
    // though both stores open.
    ASSERT_EQ(mkdir(m_folder.File("occupied").c_str(), 0755), 0);
    SettingPtr setting = Create(kModeLoad, "occupied");
    ASSERT_TRUE(setting);
    ASSERT_TRUE(setting->SetString("S", "k", "v"));
    EXPECT_FALSE(setting->SaveFile());
    SettingPtr nowhere = Create(kModeLoad, "missing/settings");
    ASSERT_TRUE(nowhere);
    EXPECT_FALSE(nowhere->SaveFile());
}

INSTANTIATE_TEST_SUITE_P(BothForms, Setting2Test, testing::Values(kIni, kXml),
                         [](const testing::TestParamInfo<int>& info) { return info.param == kIni ? "Ini" : "Xml"; });

TEST(CreateSetting2, NeedsAPath)
{
    // A null path gives no store, whatever the type or mode.
    EXPECT_EQ(CreateSetting2(nullptr, kIni, kModeNone), nullptr);
    EXPECT_EQ(CreateSetting2(nullptr, kXml, kModeLoad), nullptr);
}

TEST(CreateSetting2DeathTest, AnUnknownTypeIsAProgrammingError)
{
    // Type 2 is taken as unknown here. EXPECT_DEBUG_DEATH requires death with this message only in
    // debug builds; elsewhere the statement just runs, so any store returned is freed.
    EXPECT_DEBUG_DEATH(
        {
            ISetting2* setting = CreateSetting2("/nonexistent/settings", 2, kModeNone);
            if (setting) setting->Free();
        },
        "unknown settings file type");
}

}  // namespace
