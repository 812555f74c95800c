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
    const char* const kValues[] = {"&amp; & < > \" '", "line\nfeed\r\ttab", "\"/><evil a=\"1",
                                   "  blanks  ",       "\xF0\x9F\x98\x80",  ""};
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
    const char* const kBadNames[] = {"a b",
                                     "9lives",
                                     "-x",
                                     ":x",
                                     "a\"b",
                                     "a<b",
                                     "a=b",
                                     "a\nb",
                                     "\xEF\xBB\xBF"
                                     "a"};  // read back as "a"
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

TEST_F(XmlSetting2Test, AFileThatDidNotLoadIsKeptAsideBeforeASave)
{
    struct Case {
        const char* why;
        int mode;
        bool saveFile;
    } const kCases[] = {
        {"mode 4 writes at Free", kModeBoth, false},
        {"save on free", kModeLoadSave, false},
        {"SaveFile", kModeLoad, true},
    };
    const std::string kBroken = "<doc><Main url=\"https://example.test/\"/><Other";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CTestFolder folder;
        std::string path = folder.File("appconfig.xml");
        WriteBytes(path, kBroken);
        testing::internal::CaptureStderr();
        {
            SettingPtr setting = OpenSetting(path, kXml, c.mode);
            ASSERT_TRUE(setting);
            EXPECT_EQ(setting->GetSessionCount(), 0);
            ASSERT_TRUE(setting->SetString("S", "k", "v"));
            if (c.saveFile) {
                EXPECT_TRUE(setting->SaveFile());
            }
        }
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("\"" + path + "\" could not be read"), std::string::npos) << log;
        EXPECT_EQ(ReadBytes(path + ".corrupt"), kBroken);
        EXPECT_STREQ(OpenSetting(path, kXml, kModeLoad)->GetString("S", "k", ""), "v");
    }
}

TEST_F(XmlSetting2Test, ValuesTheStoreCouldNotHoldReadAsMissing)
{
    const std::string kFile = "<doc><S nul=\"&#0;\" cut=\"a&#0;b\" surrogate=\"&#xD800;\" n=\"&#0;7\" ok=\"1\"/></doc>";
    {
        SettingPtr setting = Load(kFile);
        EXPECT_STREQ(setting->GetString("S", "nul", "default"), "default");
        EXPECT_STREQ(setting->GetString("S", "cut", "default"), "default");
        EXPECT_STREQ(setting->GetString("S", "surrogate", "default"), "default");
        EXPECT_EQ(setting->GetInteger("S", "n", 5), 5);
        EXPECT_EQ(setting->GetSessionKeyCount(0), 1);
        ASSERT_TRUE(setting->SaveFile());
    }
    // What was read is what is written: a second save changes nothing.
    std::string saved = ReadBytes(Path());
    ASSERT_TRUE(Reload()->SaveFile());
    EXPECT_EQ(ReadBytes(Path()), saved);
}

TEST_F(XmlSetting2Test, AStoreTooLargeToReadBackIsNotSaved)
{
    SettingPtr setting = Load("<doc><S k=\"old\"/></doc>");
    ASSERT_TRUE(setting->SetString("S", "k", std::string(1024 * 1024, 'x').c_str()));
    EXPECT_FALSE(setting->SaveFile());
    EXPECT_STREQ(Reload()->GetString("S", "k", ""), "old");
}

}  // namespace
