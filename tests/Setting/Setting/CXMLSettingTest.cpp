/*
 * Tests the first-generation XML store. It pins the exact bytes the store writes and the rule that
 * section and key names must be valid XML names. It also checks how the store reads files laid out
 * by other writers, and what happens to a file it cannot take as UTF-8. Each test works on
 * settings.xml in its own temporary folder.
 */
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
        // Each section becomes an element name and each key an attribute name. So a name with a
        // blank, or a key starting with a digit, is refused.
        EXPECT_FALSE(setting->SetString(L"a b", L"k", L"v"));
        EXPECT_FALSE(setting->SetString(L"S", L"1k", L"v"));
        ASSERT_TRUE(setting->SetString(L"\u00C9t\u00E9", L"k", L"\u4E2D & \""));
    }
    // Sections are elements under doc, and keys are single-quoted attributes, with & and the
    // double quote written as entities.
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
    // The root's name is not checked. The two B elements merge, with the later k winning. A has no
    // keys yet is still listed, and it sorts first, which is why index 0 has no keys.
    WriteBytes(path, "<root><B k=\"1\"/><A/><B k=\"2\" j=\"&#x4E2D;\"/></root>");
    SettingPtr setting = OpenSetting(path);
    ASSERT_EQ(setting->GetSessionCount(), 2);
    EXPECT_EQ(setting->GetSessionKeyCount(0), 0);
    EXPECT_STREQ(setting->GetString(L"B", L"k", L""), L"2");
    EXPECT_STREQ(setting->GetString(L"B", L"j", L""), L"\u4E2D");
}

TEST(XmlSetting, AFileThatIsNotUtf8IsKeptAsideBeforeTheSave)
{
    CTestFolder folder;
    std::string path = folder.File("settings.xml");
    // Invalid bytes sit in an element name, an attribute name, or both. The whole file is refused,
    // so even the valid A k="1" is not read.
    const std::string kBytes = "<doc><A k=\"1\"/><\xFF j=\"2\"/><A\xFF i=\"3\"/><C a\xFF=\"5\" b=\"4\"/></doc>";
    WriteBytes(path, kBytes);
    testing::internal::CaptureStderr();
    {
        SettingPtr setting = OpenSetting(path, true);
        EXPECT_EQ(setting->GetSessionCount(), 0);
        ASSERT_TRUE(setting->SetString(L"S", L"k", L"new"));
    }
    // The rejected file is kept as path.corrupt and that name is reported on stderr before the
    // save replaces the original.
    EXPECT_NE(testing::internal::GetCapturedStderr().find(path + ".corrupt"), std::string::npos);
    EXPECT_EQ(ReadBytes(path + ".corrupt"), kBytes);
    EXPECT_STREQ(OpenSetting(path)->GetString(L"S", L"k", L""), L"new");
}

TEST(XmlSetting, ValuesTheStoreCouldNotHoldReadAsMissing)
{
    CTestFolder folder;
    std::string path = folder.File("settings.xml");
    // References to NUL and to a lone surrogate cannot be held, so those keys read as missing. The
    // value of n holds a NUL too, so GetInteger returns the default. That leaves ok as the only
    // listed key.
    WriteBytes(path, "<doc><S nul=\"&#0;\" surrogate=\"&#xD800;\" n=\"&#0;7\" ok=\"1\"/></doc>");
    SettingPtr setting = OpenSetting(path);
    EXPECT_STREQ(setting->GetString(L"S", L"nul", L"default"), L"default");
    EXPECT_STREQ(setting->GetString(L"S", L"surrogate", L"default"), L"default");
    EXPECT_EQ(setting->GetInteger(L"S", L"n", 5), 5);
    EXPECT_EQ(setting->GetSessionKeyCount(0), 1);
}

}  // namespace
