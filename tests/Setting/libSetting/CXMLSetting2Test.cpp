#include <gtest/gtest.h>

#include <string>

#include "Setting2TestStore.h"

namespace {

using XmlSetting2Test = CSettingFileTest<kXml>;

TEST_F(XmlSetting2Test, ReadsAnyRootAndMergesSections)
{
    SettingPtr setting = Load(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<AppConfig>\n"
        "  <Main url=\"https://example.test/?a=1&amp;b=2\" quote=\"&quot;&lt;\" empty=\"\"/>\n"
        "  <Other k=\"1\">ignored text<Inner n=\"2\"/></Other>\n"
        "  <Main url=\"later\" cjk=\"\xE4\xB8\xAD\"/>\n"
        "  <Bare/>\n"
        "</AppConfig>\n");
    ASSERT_EQ(setting->GetSessionCount(), 3);
    EXPECT_STREQ(setting->GetSessionName(0), "Bare");
    EXPECT_EQ(setting->GetSessionKeyCount(0), 0);
    EXPECT_STREQ(setting->GetString("Main", "url", ""), "later");
    EXPECT_STREQ(setting->GetString("Main", "quote", ""), "\"<");
    EXPECT_STREQ(setting->GetString("Main", "cjk", ""), "\xE4\xB8\xAD");
    EXPECT_EQ(setting->GetSessionKeyCount(1), 4);
    EXPECT_STREQ(setting->GetString("Main", "empty", "default"), "default");
    EXPECT_STREQ(setting->GetString("Other", "k", ""), "1");
    EXPECT_STREQ(setting->GetString("Inner", "n", "none"), "none");
}

TEST_F(XmlSetting2Test, WritesTheGoldenFile)
{
    SettingPtr setting = Load("");
    ASSERT_TRUE(setting->SetString("Main", "url", "https://example.test/?a=1&b=2"));
    ASSERT_TRUE(setting->SetString("Main", "cjk", "\xE4\xB8\xAD"));
    ASSERT_TRUE(setting->SetString("Main", "lines", "a\nb"));
    ASSERT_TRUE(setting->SetString("Empty", "k", "v"));
    ASSERT_TRUE(setting->DelKey("Empty", "k"));
    ASSERT_TRUE(setting->SetString(nullptr, "none", ""));
    ASSERT_TRUE(setting->SaveFile());
    EXPECT_EQ(ReadBytes(Path()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
              "<doc>\n"
              "    <Empty />\n"
              "    <General none=\"\" />\n"
              "    <Main cjk=\"\xE4\xB8\xAD\" lines=\"a&#x0A;b\" url=\"https://example.test/?a=1&amp;b=2\" />\n"
              "</doc>\n");
}

TEST_F(XmlSetting2Test, ValuesReadBackUnchanged)
{
    const char* const kValues[] = {"&amp; & < > \" '", "line\nfeed\r\ttab", "\"/><evil a=\"1", "  blanks  ",
                                   "\xF0\x9F\x98\x80", ""};
    {
        SettingPtr setting = Load("");
        for (int i = 0; i < static_cast<int>(std::size(kValues)); ++i) {
            ASSERT_TRUE(setting->SetString("S", ("k" + std::to_string(i)).c_str(), kValues[i]));
        }
        ASSERT_TRUE(setting->SaveFile());
    }
    SettingPtr setting = Reload();
    ASSERT_EQ(setting->GetSessionCount(), 1);
    ASSERT_EQ(setting->GetSessionKeyCount(0), static_cast<int>(std::size(kValues)));
    for (int i = 0; i < static_cast<int>(std::size(kValues)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(setting->GetSessionValue(0, i), kValues[i]);
    }
}

TEST_F(XmlSetting2Test, RefusesNamesTheFileCouldNotHold)
{
    SettingPtr setting = Load("");
    const char* const kBadNames[] = {"a b", "9lives", "-x", ":x", "a\"b", "a<b", "a=b", "a\nb",
                                     "\xEF\xBB\xBF" "a"};  // read back as "a"
    for (const char* name : kBadNames) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(setting->SetString(name, "k", "v"));
        EXPECT_FALSE(setting->SetString("S", name, "v"));
    }
    EXPECT_EQ(setting->GetSessionCount(), 0);
    ASSERT_TRUE(setting->SetString("\xC3\xA9t\xC3\xA9", "a-b.c:d_9", "v"));
    ASSERT_TRUE(setting->SetString("a\xEF\xBB\xBF", "k\xEF\xBB\xBF", "v"));
    ASSERT_TRUE(setting->SaveFile());
    SettingPtr again = Reload();
    EXPECT_STREQ(again->GetString("\xC3\xA9t\xC3\xA9", "a-b.c:d_9", ""), "v");
    EXPECT_STREQ(again->GetString("a\xEF\xBB\xBF", "k\xEF\xBB\xBF", ""), "v");
}

TEST_F(XmlSetting2Test, AFileThatIsNotADocumentGivesAnEmptyStore)
{
    const char* const kFiles[] = {"", "<doc><A k=\"1\"/>", "<a b/>", "text only", "<?xml version=\"1.0\"?>\n"};
    for (const char* file : kFiles) {
        SCOPED_TRACE(file);
        SettingPtr setting = Load(file);
        ASSERT_TRUE(setting);
        EXPECT_EQ(setting->GetSessionCount(), 0);
    }
}

}  // namespace
