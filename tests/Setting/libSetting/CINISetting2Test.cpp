#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Setting2TestStore.h"

namespace {

using IniSetting2Test = CSettingFileTest<kIni>;

// Lines starting with ; or # are comments, and names and values are trimmed. [] and [   ] keep the
// current section. The first = splits, so key = a = b gives a = b, and a ; after a value is kept.
// A line starting with = is dropped. \x with fewer than four hex digits stays literal. Main
// appears twice and merges, with later keys winning.
const char kGoldenFile[] =
    "; written by hand\n"
    "# another comment\n"
    "top=before any header\n"
    "  [ Main ]  \n"
    "key = a = b\n"
    "empty=\n"
    "spaced = v ;not a comment\n"
    "crlf=yes\r\n"
    "[]\n"
    "still=Main\n"
    "[   ]\n"
    "also=Main\n"
    "=ignored\n"
    "back=a\\\\b\n"
    "latin=caf\xE9\n"
    "cjk=\\x4e2d\n"
    "cjk_u=\\u4E2D\n"
    "cjk_U=\\U4e2d\n"
    "short=\\x4e\n"
    "emoji=\\xd83d\\xde00\n"
    "[Second]\n"
    "k=1\n"
    "[Main]\n"
    "k=2\n"
    "key=later\n"
    "last=no line feed";

TEST_F(IniSetting2Test, ReadsTheGoldenFile)
{
    SettingPtr setting = Load(kGoldenFile);
    ASSERT_TRUE(setting);
    // The key before any header creates General, and the sections list in byte order.
    ASSERT_EQ(setting->GetSessionCount(), 3);
    EXPECT_STREQ(setting->GetSessionName(0), "General");
    EXPECT_STREQ(setting->GetSessionName(1), "Main");
    EXPECT_STREQ(setting->GetSessionName(2), "Second");
    EXPECT_STREQ(setting->GetString(nullptr, "top", ""), "before any header");
    struct Expected {
        const char* key;
        const char* value;
    } const kMain[] = {
        {"also", "Main"},
        {"back", "a\\b"},
        {"cjk", "\xE4\xB8\xAD"},
        {"cjk_U", "\xE4\xB8\xAD"},
        {"cjk_u", "\xE4\xB8\xAD"},
        {"crlf", "yes"},
        {"emoji", "\xF0\x9F\x98\x80"},
        {"empty", ""},
        {"k", "2"},
        {"key", "later"},
        {"last", "no line feed"},
        {"latin", "caf\xC3\xA9"},
        {"short", "\\x4e"},
        {"spaced", "v ;not a comment"},
        {"still", "Main"},
    };
    // Keys also list in byte order, so cjk_U precedes cjk_u, and empty is counted even though its
    // value is empty text.
    ASSERT_EQ(setting->GetSessionKeyCount(1), static_cast<int>(std::size(kMain)));
    for (int i = 0; i < static_cast<int>(std::size(kMain)); ++i) {
        SCOPED_TRACE(kMain[i].key);
        EXPECT_STREQ(setting->GetSessionKey(1, i), kMain[i].key);
        EXPECT_STREQ(setting->GetSessionValue(1, i), kMain[i].value);
    }
    // An empty value reads as the default through GetString, though GetSessionValue returns it as
    // empty text.
    EXPECT_STREQ(setting->GetString("Main", "empty", "default"), "default");
    EXPECT_STREQ(setting->GetString("Second", "k", ""), "1");
}

TEST_F(IniSetting2Test, AnEqualsLineBeforeAnyHeaderStillMakesGeneral)
{
    // The line =x is dropped, yet it still creates General, which stays with no keys; S also has
    // none.
    SettingPtr setting = Load("=x\n[S]\n");
    ASSERT_EQ(setting->GetSessionCount(), 2);
    EXPECT_STREQ(setting->GetSessionName(0), "General");
    EXPECT_EQ(setting->GetSessionKeyCount(0), 0);
    EXPECT_EQ(setting->GetSessionKeyCount(1), 0);
}

TEST_F(IniSetting2Test, WritesTheGoldenFile)
{
    SettingPtr setting = Load("");
    ASSERT_TRUE(setting->SetString(nullptr, "path", "C:\\dir"));
    ASSERT_TRUE(setting->SetString("Main", "latin", "caf\xC3\xA9"));
    ASSERT_TRUE(setting->SetString("Main", "cjk", "\xE4\xB8\xAD"));
    ASSERT_TRUE(setting->SetString("Main", "emoji", "\xF0\x9F\x98\x80"));
    ASSERT_TRUE(setting->SetString("Main", "empty", ""));
    ASSERT_TRUE(setting->SetDouble("Main", "half", 1.5));
    ASSERT_TRUE(setting->SetString("Main", "lines", "one\ntwo\r"));
    ASSERT_TRUE(setting->SetString("Main", "k=v", "[x]"));
    ASSERT_TRUE(setting->SetString("Main", "\xC3\xA9", "v"));
    ASSERT_TRUE(setting->SetString("Main", "k", "v"));
    ASSERT_TRUE(setting->DelKey("Main", "k"));
    ASSERT_TRUE(setting->SetString("Z", "k", "v"));
    ASSERT_TRUE(setting->DelKey("Z", "k"));
    ASSERT_TRUE(setting->SaveFile());
    // Backslashes are doubled, and an = in a key or CR and LF in a value become \x escapes.
    // Characters up to U+00FF are written as single bytes, higher ones as \x escapes, the emoji as
    // its UTF-16 pair. Z, emptied by DelKey, keeps its header, while the deleted k leaves no line.
    EXPECT_EQ(ReadBytes(Path()),
              "[General]\n"
              "path=C:\\\\dir\n"
              "[Main]\n"
              "cjk=\\x4e2d\n"
              "emoji=\\xd83d\\xde00\n"
              "empty=\n"
              "half=1.500000\n"
              "k\\x003dv=[x]\n"
              "latin=caf\xE9\n"
              "lines=one\\x000atwo\\x000d\n"
              "\xE9=v\n"
              "[Z]\n");
}

TEST_F(IniSetting2Test, WrittenFilesReadBack)
{
    SettingPtr setting = Load(kGoldenFile);
    ASSERT_TRUE(setting->SaveFile());
    std::string firstSave = ReadBytes(Path());
    SettingPtr again = Reload();
    ASSERT_TRUE(again->SaveFile());
    // Identical bytes from the second save show the written file reads back to the same store.
    EXPECT_EQ(ReadBytes(Path()), firstSave);
    EXPECT_STREQ(again->GetString("Main", "back", ""), "a\\b");
    EXPECT_STREQ(again->GetString("Main", "short", ""), "\\x4e");
    EXPECT_STREQ(again->GetString("Main", "emoji", ""), "\xF0\x9F\x98\x80");
}

struct InjectionCase {
    const char* why;
    const char* section;
    const char* key;
    const char* value;
};

TEST_F(IniSetting2Test, NoTextCanAddKeysOrSections)
{
    const InjectionCase kCases[] = {
        {"section header in a value", "S", "k", "x\n[evil]\nk=v"},
        {"carriage return and comment in a value", "S", "k", "x\r#y\rz=1"},
        {"= in a key", "S", "a=b", "v"},
        {"header in a key", "S", "[evil]", "v"},
        {"key that would read as a header line", "S", "[evil", "x]"},
        {"comment mark in front of a key", "S", "#k", "v"},
        {"comment mark after a blank", "S", " ;k", "v"},
        {"line feed in a key", "S", "k\nevil=1", "v"},
        {"header ending in a section name", "x]\n[y", "k", "v"},
        {"carriage return in a section name", "a\r", "k", "v"},
        {"escape-like text in a value", "S", "k", "\\x0041"},
        {"escape-like text in a key", "S", "\\u4E2D", "v"},
        {"backslashes everywhere", "a\\", "\\b\\", "\\\\"},
        {"blanks the reader would trim", " S ", " k ", " v "},
        {"character above U+FFFF in a key", "S", "\xF0\x9F\x98\x80", "v"},
    };
    for (const InjectionCase& c : kCases) {
        SCOPED_TRACE(c.why);
        {
            SettingPtr setting = Load("");
            ASSERT_TRUE(setting->SetString(c.section, c.key, c.value));
            ASSERT_TRUE(setting->SaveFile());
        }
        SettingPtr setting = Reload();
        // One section and one key, each holding the exact original text, show nothing leaked into
        // a new line or field.
        ASSERT_EQ(setting->GetSessionCount(), 1);
        EXPECT_STREQ(setting->GetSessionName(0), c.section);
        ASSERT_EQ(setting->GetSessionKeyCount(0), 1);
        EXPECT_STREQ(setting->GetSessionKey(0, 0), c.key);
        EXPECT_STREQ(setting->GetSessionValue(0, 0), c.value);
    }
}

TEST_F(IniSetting2Test, SavingReplacesTheFileWhole)
{
    SettingPtr setting = Load("[Old]\nk=a long value that the new file will not have\n");
    // The mode is set before the save so that, afterwards, the check shows the file kept its
    // permission bits.
    ASSERT_EQ(chmod(Path().c_str(), 0600), 0);
    ASSERT_TRUE(setting->DelKey("Old", "k"));
    ASSERT_TRUE(setting->SaveFile());
    // The old, longer content leaves no tail after the new text.
    EXPECT_EQ(ReadBytes(Path()), "[Old]\n");
    struct stat info {};
    ASSERT_EQ(stat(Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // A single entry in the folder shows no temporary or backup file is left behind.
    EXPECT_EQ(m_folder.Entries(), std::vector<std::string>{"settings.ini"});
}

TEST_F(IniSetting2Test, AFileThatCannotBeReadGivesAnEmptyStore)
{
    // A folder at the store's path, like a missing file, still yields a store opened with
    // kModeLoad, just an empty one.
    ASSERT_EQ(mkdir(m_folder.File("folder.ini").c_str(), 0755), 0);
    SettingPtr overFolder = OpenSetting(m_folder.File("folder.ini"), kIni, kModeLoad);
    ASSERT_TRUE(overFolder);
    EXPECT_EQ(overFolder->GetSessionCount(), 0);
    SettingPtr missing = OpenSetting(m_folder.File("missing.ini"), kIni, kModeLoad);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->GetSessionCount(), 0);
}

}  // namespace
