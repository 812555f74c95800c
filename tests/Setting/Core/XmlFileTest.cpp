/*
 * Checks the XML settings format. FormatXmlFile writes a declaration, a root "doc" element and one
 * empty element per section, with that section's keys as attributes. It returns nothing when the
 * file would be too large to read back. ReadXmlFile returns each child of the root, whatever the
 * root's name, in document order. It returns them as a name plus attributes, leaving out nested
 * elements and text. It refuses malformed input and input past its bounds, which are 32 levels,
 * 4096 attributes and 1 MiB. Values that the store could not hold are dropped.
 */
#include "XmlFile.h"

#include <gtest/gtest.h>

#include <string>

#include "SettingTestFiles.h"

namespace {

TEST(XmlFile, PrintsTheDocumentShape)
{
    // The expected output puts "Empty" before "Main" and "a" before "b", so sections and keys come
    // out sorted by name and not in the order written here.
    SettingCore::Utf8Sections sections = {
        {"Main", {{"b", "2"}, {"a", "x&<>\"'\n"}}},
        {"Empty", {}},
    };
    EXPECT_EQ(SettingCore::FormatXmlFile(sections),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
              "<doc>\n"
              "    <Empty />\n"
              // The library quotes a value holding a double quote with single quotes.
              "    <Main a='x&amp;&lt;&gt;&quot;&apos;&#x0A;' b=\"2\" />\n"
              "</doc>\n");
    // With no sections, the root is written as a single empty element.
    EXPECT_EQ(SettingCore::FormatXmlFile({}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
              "<doc />\n");
}

std::optional<std::vector<SettingCore::XmlSection>> ReadXml(const std::string& bytes)
{
    CTestFolder folder;
    std::string path = folder.File("settings.xml");
    WriteBytes(path, bytes);
    return SettingCore::ReadXmlFile(path);
}

TEST(XmlFile, ReadsSectionsInDocumentOrder)
{
    // The root here is "config", not "doc". "<Nested>" and "<after>" yield no sections, while both
    // "B" elements come back. "&amp;&#x4E2D;" decodes to "&" followed by the three UTF-8 bytes of
    // U+4E2D.
    auto sections = ReadXml(
        "<?xml version=\"1.0\"?>\n<!-- c -->\n<config>\n"
        "  <B y=\"1\" x=\"&amp;&#x4E2D;\">text<Nested z=\"9\"/></B>\n"
        "  <A/>\n  <B y=\"2\"/>\n</config>\n<after q=\"1\"/>\n");
    ASSERT_TRUE(sections.has_value());
    ASSERT_EQ(sections->size(), 3u);
    EXPECT_EQ((*sections)[0].name, "B");
    using Keys = std::vector<std::pair<std::string, std::string>>;
    // Keys keep their attribute order, y before x, and are not sorted.
    EXPECT_EQ((*sections)[0].keys, (Keys{{"y", "1"}, {"x", "&\xE4\xB8\xAD"}}));
    EXPECT_EQ((*sections)[1].name, "A");
    EXPECT_TRUE((*sections)[1].keys.empty());
    EXPECT_EQ((*sections)[2].keys, (Keys{{"y", "2"}}));
}

TEST(XmlFile, RefusesWhatIsNotADocument)
{
    // These are an empty file, an unclosed tag, a declaration with no root, a mismatched end tag
    // and plain text.
    const char* const kFiles[] = {"", "<doc", "<?xml version=\"1.0\"?>", "<doc><A b=\"1\"></doc>", "just text"};
    for (const char* file : kFiles) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(ReadXml(file).has_value());
    }
    CTestFolder folder;
    EXPECT_FALSE(SettingCore::ReadXmlFile(folder.File("missing.xml")).has_value());
}

// For example, Nested(2) is "<a><a></a></a>".
std::string Nested(size_t levels)
{
    std::string text;
    for (size_t i = 0; i < levels; ++i) text += "<a>";
    for (size_t i = 0; i < levels; ++i) text += "</a>";
    return text;
}

// Each level's end tag hidden in a character reference, which the library
// reads up to the next ";".
std::string NestedBehindReferences(size_t levels)
{
    std::string text;
    // With two levels the text is "<a>&#x</a>x;<a>&#x</a>x;", so no end tag is ever read and every
    // "<a>" opens one more level.
    for (size_t i = 0; i < levels; ++i) text += "<a>&#x</a>x;";
    return text;
}

// For example, WithAttributes(2) is "<doc><S k0=\"\" k1=\"\"/></doc>".
std::string WithAttributes(size_t count)
{
    std::string text = "<doc><S";
    for (size_t i = 0; i < count; ++i) text += " k" + std::to_string(i) + "=\"\"";
    return text + "/></doc>";
}

TEST(XmlFile, RefusesTextTheParserCannotTakeSafely)
{
    struct Case {
        const char* why;
        std::string bytes;
    } const kCases[] = {
        // The parser stepped over the whole character, past the end of its buffer.
        {"ends inside a multi-byte character", std::string("<d a=\"\xE0")},
        {"a byte that begins no character", "<doc><A k=\"\xFF\"/></doc>"},
        {"an over-long form", "<doc><A k=\"\xC0\xAF\"/></doc>"},
        {"an encoded surrogate", "<doc><A k=\"\xED\xA0\x80\"/></doc>"},
        {"a zero byte", std::string("<doc><A k=\"1\"/>\0</doc>", 22)},
        // Each level is a recursive call of the parser.
        {"50,000 levels", Nested(50000)},
        {"33 levels", Nested(33)},
        {"50,000 levels behind references", NestedBehindReferences(50000)},
        // Each attribute is looked up among those before it.
        {"50,000 attributes", WithAttributes(50000)},
        {"4,097 attributes", WithAttributes(4097)},
        {"more than 1 MiB", "<doc/><!--" + std::string(1024 * 1024, ' ') + "-->"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(ReadXml(c.bytes).has_value());
    }
}

TEST(XmlFile, ReadsFilesUpToTheBounds)
{
    auto deep = ReadXml(Nested(32));
    ASSERT_TRUE(deep.has_value());
    EXPECT_EQ(deep->size(), 1u);
    auto wide = ReadXml(WithAttributes(4096));
    ASSERT_TRUE(wide.has_value());
    ASSERT_EQ(wide->size(), 1u);
    EXPECT_EQ((*wide)[0].keys.size(), 4096u);
    // The fixed parts take 5 + 10 + 6 + 4 + 3 = 28 bytes, so this file is exactly 1 MiB and is
    // accepted. The refused case with "<doc/>" goes past 1 MiB.
    auto large = ReadXml("<doc><A k=\"1\"/></doc><!--" + std::string(1024 * 1024 - 28, ' ') + "-->");
    ASSERT_TRUE(large.has_value());
    EXPECT_EQ(large->size(), 1u);
}

TEST(XmlFile, LineEndsReadAsTheLibraryReadsThemFromAFile)
{
    auto sections = ReadXml("<doc>\r\n<A k=\"a\r\nb\rc\"/>\r</doc>");
    ASSERT_TRUE(sections.has_value());
    ASSERT_EQ(sections->size(), 1u);
    using Keys = std::vector<std::pair<std::string, std::string>>;
    // CR LF and a lone CR both read as a line feed, including inside an attribute value.
    EXPECT_EQ((*sections)[0].keys, (Keys{{"k", "a\nb\nc"}}));
}

TEST(XmlFile, LeavesOutValuesTheStoreCouldNotHold)
{
    // Entities can stand for what no UTF-8 text may hold.
    auto sections = ReadXml("<doc><A nul=\"a&#0;b\" low=\"&#xD800;\" high=\"&#x110000;\" ok=\"&#x10FFFF;\"/></doc>");
    ASSERT_TRUE(sections.has_value());
    ASSERT_EQ(sections->size(), 1u);
    using Keys = std::vector<std::pair<std::string, std::string>>;
    // "a&#0;b", "&#xD800;" and "&#x110000;" are dropped. "&#x10FFFF;" is kept as its four UTF-8
    // bytes.
    EXPECT_EQ((*sections)[0].keys, (Keys{{"ok", "\xF4\x8F\xBF\xBF"}}));
}

TEST(XmlFile, WritesOnlyFilesItReadsBack)
{
    SettingCore::Utf8Sections sections;
    // 5000 keys in one section is more than the 4096 attributes ReadXmlFile accepts in one
    // element. The written file must therefore split the section so that it can still be read
    // back.
    for (int i = 0; i < 5000; ++i) sections["Big"]["k" + std::to_string(i)] = "v";
    sections["Small"]["k"] = "v";
    std::optional<std::string> file = SettingCore::FormatXmlFile(sections);
    ASSERT_TRUE(file.has_value());
    auto read = ReadXml(*file);
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), 3u);  // "Big" in two elements
    EXPECT_EQ((*read)[0].keys.size() + (*read)[1].keys.size(), 5000u);
    EXPECT_EQ((*read)[2].name, "Small");

    // A single 1 MiB value would take the file past the 1 MiB read bound, so no file is produced.
    EXPECT_FALSE(SettingCore::FormatXmlFile({{"S", {{"k", std::string(1024 * 1024, 'x')}}}}).has_value());
}

TEST(XmlFile, KnowsXmlNames)
{
    struct Case {
        const wchar_t* name;
        bool valid;
    } const kCases[] = {
        {L"General", true},
        {L"_a", true},
        {L"a-b.c:d9", true},
        {L"\u00E9t\u00E9", true},
        {L"\u4E2D", true},
        {L"a\u00B7\u0300", true},
        {L"\U00010000", true},
        {L"", false},
        {L"a b", false},
        {L"9a", false},
        {L"-a", false},
        {L".a", false},
        {L":a", false},
        {L"a\"b", false},
        {L"a=b", false},
        {L"a<b", false},
        {L"\u00B7a", false},
        {L"a\u00D7", false},
        {L"\uFFFE", false},
        {L"a\n", false},
        // The XML library skips a byte-order mark where a name begins.
        {L"\uFEFFa", false},
        {L"a\uFEFF", true},
    };
    for (const auto& c : kCases) {
        // Cases are traced by their index in kCases, since wide names do not print into the trace
        // message.
        SCOPED_TRACE(testing::Message() << "case " << (&c - kCases));
        EXPECT_EQ(SettingCore::IsXmlName(c.name), c.valid);
    }
}

}  // namespace
