/*
 * Checks the Office Open XML rename handler, which inflates parts of a zip archive built in memory
 * by ZipImageBuilder, uses their text for the new name and uses docProps/core.xml for the record's
 * times. The fixture loads zlib before each test. A separate test runs without zlib and then loads
 * it again for the tests that follow. Other tests cover which part names each document type, when
 * core properties count, the tag search methods called directly, archives with out-of-range header
 * fields, and the registry that maps extensions to handlers.
 */
#include "ProductAdapter/COfficeXRename.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataRecoveryCommon/DRUtility.h"
#include "OfficeStreamBytes.h"
#include "ProductAdapter/CComDocFileFormat.h"
#include "ProductAdapter/DRRenameRegistry.h"
#include "ProductAdapter/DRRuntimeZlib.h"
#include "RenameTestFile.h"
#include "ZipImageBuilder.h"

using namespace NORV;

namespace {

// The app.xml template: %s becomes the first sheet title, and a second title "Other" follows it.
const char kApp[] =
    "<?xml version=\"1.0\"?><Properties><TitlesOfParts><vt:vector size=\"2\" baseType=\"lpstr\">"
    "<vt:lpstr>%s</vt:lpstr><vt:lpstr>Other</vt:lpstr></vt:vector></TitlesOfParts></Properties>";
// Core properties whose created and modified begin tags carry the xsi:type attribute; the direct
// parse test shows a created tag without it gives no time.
const char kCore[] =
    "<?xml version=\"1.0\"?><cp:coreProperties>"
    "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2021-03-04T05:06:07Z</dcterms:created>"
    "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2022-08-09T10:11:12Z</dcterms:modified>"
    "</cp:coreProperties>";

std::string App(const std::string& title)
{
    std::string text = kApp;
    // Replaces only the first "%s", which is the only one in kApp.
    text.replace(text.find("%s"), 2, title);
    return text;
}

std::string Paragraph(const std::string& text)
{
    return "<w:document><w:body><w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:body></w:document>";
}

std::string SharedStrings(const std::string& text) { return "<sst count=\"1\"><si><t>" + text + "</t></si></sst>"; }

// Builds calendar fields and converts them with Get1601Time so they can be compared with record
// times; fields not set stay zero because of value initialization.
unsigned long long Ticks(int y, int mo, int d, int h, int mi, int s)
{
    tagDRVTIME_ t{};
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    return static_cast<unsigned long long>(Get1601Time(t));
}

class OfficeXRename : public ::testing::Test {
protected:
    // An ASSERT in SetUp stops the test before any case runs if zlib cannot be loaded, because
    // every archive here needs inflation.
    void SetUp() override { ASSERT_EQ(InitCompressZLib(kZlibSoname), 0); }
};

}  // namespace

TEST_F(OfficeXRename, NamesFromSheetTitleOrFirstText)
{
    struct Case {
        const char* why;
        std::string name;
        std::vector<uint8_t> zip;
        std::string expected;
    };
    // clang-format off
    const std::vector<Case> kCases = {
        {"first sheet title", "55.xlsx",
         ZipImageBuilder().Add("docProps/app.xml", App("Budget 2020")).Add("xl/sharedStrings.xml", SharedStrings("cells")).Build(),
         "Budget 2020_55.xlsx"},
        {"Sheet1 gives way to the shared strings", "56.xlsx",
         ZipImageBuilder().Add("docProps/app.xml", App("Sheet1")).Add("xl/sharedStrings.xml", SharedStrings("cells")).Build(),
         "1cells_56.xlsx"},  // attribute values are text too
        {"application properties count for workbooks only", "5.docx",
         ZipImageBuilder().Add("docProps/app.xml", App("Title")).Add("word/document.xml", Paragraph("Body")).Build(),
         "Body_5.docx"},
        {"document text", "6.docx",
         ZipImageBuilder().Add("[Content_Types].xml", "<Types/>").Add("word/document.xml", Paragraph("Dear team")).Build(),
         "Dear team_6.docx"},
        {"slides only, not their relationships or layouts", "7.pptx",
         ZipImageBuilder()
             .Add("ppt/slides/_rels/slide1.xml.rels", "<Relationships><R Target=\"rel\"/></Relationships>")
             .Add("ppt/slideLayouts/slideLayout1.xml", "<p:sldLayout><a:t>Layout</a:t></p:sldLayout>")
             .Add("ppt/slideMasters/slideMaster1.xml", "<p:sldMaster><a:t>Master</a:t></p:sldMaster>")
             .Add("ppt/slides/slide1.xml", "<p:sld><a:t>Kickoff</a:t></p:sld>")
             .Build(),
         "Kickoff_7.pptx"},
        {"attribute values come first and the text is cut to 30 bytes", "8.docx",
         ZipImageBuilder()
             .Add("word/document.xml", "<w:document xmlns:w=\"http://schemas.example.org/wordprocessingml/main\">"
                                       "<w:t>x</w:t></w:document>")
             .Build(),
         "http:__schemas.example.org_wor_8.docx"},
        {"a stored entry yields nothing", "9.docx", ZipImageBuilder().Add("word/document.xml", Paragraph("Plain"), true).Build(),
         "9.docx"},
        {"a name cut keeps whole characters", "10.docx",
         ZipImageBuilder().Add("word/document.xml", Paragraph(std::string(29, 'a') + "\xC3\xA9")).Build(),
         std::string(29, 'a') + "_10.docx"},
        {"not a zip", "11.xlsx", Bytes(std::string(100, 'z')), "11.xlsx"},
        {"empty text parts leave the name", "12.docx", ZipImageBuilder().Add("word/document.xml", "<w:document/>").Build(),
         "12.docx"},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        RenameTestFile file(c.name, c.zip);
        std::string renamed = file.RunHandler(CreateOfficeXRename);
        // The caller replaces characters names may not hold; "/" is one.
        for (char& ch : renamed)
            if (ch == '/') ch = '_';
        EXPECT_EQ(renamed, c.expected);
    }
}

TEST_F(OfficeXRename, CorePropertiesBeforeTheTextSetTheTimes)
{
    // core.xml comes before the text part, so both times are read before the text ends the walk.
    RenameTestFile first(
        "1.docx",
        ZipImageBuilder().Add("docProps/core.xml", kCore).Add("word/document.xml", Paragraph("Text")).Build());
    first.RunHandler(CreateOfficeXRename);
    EXPECT_EQ(first.record->GetCreateTime(), Ticks(2021, 3, 4, 5, 6, 7));
    EXPECT_EQ(first.record->GetModifyTime(), Ticks(2022, 8, 9, 10, 11, 12));

    RenameTestFile later(
        "2.docx",
        ZipImageBuilder().Add("word/document.xml", Paragraph("Text")).Add("docProps/core.xml", kCore).Build());
    // The preset value of 5 marks the create time: with core.xml after the text, the walk stops at
    // the text and must leave it unchanged.
    later.record->SetCreateTime(5);
    later.RunHandler(CreateOfficeXRename);
    EXPECT_EQ(later.Name(), "Text_2.docx");
    EXPECT_EQ(later.record->GetCreateTime(), 5u) << "the walk ended at the text";
}

TEST_F(OfficeXRename, CoreAndAppPartsByTagSearch)
{
    // The cast depends on CreateOfficeXRename returning a COfficeXRename; Release at the end frees
    // the handler.
    COfficeXRename* handler = static_cast<COfficeXRename*>(CreateOfficeXRename());
    tagDRVTIME_ time{};
    // The created tag has no xsi:type attribute, so GetCreateTime must return 0.
    handler->ParseCoreNode(L"<x><dcterms:created>2021-03-04T05:06:07Z</dcterms:created></x>");
    EXPECT_EQ(handler->GetCreateTime(time), 0) << "begin tag without its type attribute";
    handler->ParseAppNode(L"<x><TitlesOfParts><vt:vector><vt:lpstr>" + std::wstring(40, L'\u00e9') +
                          L"</vt:lpstr></vt:vector></TitlesOfParts>");
    // Forty é characters are cut to 32, and each takes two bytes in the result, giving 64.
    EXPECT_EQ(handler->GetSheetTitle().size(), 64u) << "32 characters";
    handler->Release();

    struct Case {
        const char* why;
        std::wstring text;
        bool found;
        std::wstring value;
    };
    // GetNodeText finds a value only when the begin tag sits after position 0, an end tag follows
    // it, and at least one character lies between them.
    const Case kCases[] = {
        {"between the tags", L"x<a>v</a>", true, L"v"},
        {"begin tag at the very start is not taken", L"<a>v</a>", false, L""},
        {"nothing between", L"x<a></a>", false, L""},
        {"end tag before the begin tag", L"</a>x<a>v", false, L""},
        {"no end tag", L"x<a>v", false, L""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // The sentinel shows that a failed search leaves the output untouched.
        std::wstring out = L"untouched";
        EXPECT_EQ(COfficeXRename::GetNodeText(c.text, L"<a>", L"</a>", out), c.found);
        EXPECT_EQ(out, c.found ? c.value : L"untouched");
    }
}

TEST_F(OfficeXRename, HostileArchivesStayBounded)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> zip;
    };
    // The header claims 0xFFFFFFFF uncompressed bytes for method 8, while the data is a small
    // stored deflate block.
    std::vector<uint8_t> hugeSize =
        ZipImageBuilder().AddRaw("word/document.xml", RawDeflateStored(Bytes("<a>x</a>")), 0xFFFFFFFF, 8).Build();
    // 0x500001 is one byte over 5 MiB (0x500000 = 5 × 1048576).
    std::vector<uint8_t> overlong =
        ZipImageBuilder().AddRaw("word/document.xml", RawDeflateStored(Bytes(Paragraph("Bomb"))), 0x500001, 8).Build();
    std::vector<uint8_t> compressedPastEnd = ZipImageBuilder().Add("word/document.xml", Paragraph("Cut")).Build();
    // Following the case labels, these bytes raise the compressed size of the first entry beyond
    // the archive's end.
    compressedPastEnd[18] = 0xFF;
    compressedPastEnd[19] = 0xFF;
    std::vector<uint8_t> nameLength = ZipImageBuilder().Add("word/document.xml", Paragraph("Cut")).Build();
    // Following the case labels, these bytes raise the name length of the first entry beyond the
    // archive's end.
    nameLength[26] = 0xFF;
    nameLength[27] = 0xFF;
    const Case kCases[] = {
        {"uncompressed size of 4 GiB", hugeSize},
        {"uncompressed size above 5 MiB", overlong},
        {"compressed size past the end", compressedPastEnd},
        {"name length past the end", nameLength},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        RenameTestFile file("1.docx", c.zip);
        // Each archive must leave the name unchanged rather than produce a name from partial data.
        EXPECT_EQ(file.RunHandler(CreateOfficeXRename), "1.docx");
    }
}

TEST(OfficeXRenameWithoutZlib, NothingIsRenamed)
{
    // Runs with no zlib library given. The preset create time of 5 must survive, which shows
    // core.xml is not applied either.
    InitCompressZLib(nullptr);
    RenameTestFile file(
        "1.docx", ZipImageBuilder().Add("docProps/core.xml", kCore).Add("word/document.xml", Paragraph("T1")).Build());
    file.record->SetCreateTime(5);
    EXPECT_EQ(file.RunHandler(CreateOfficeXRename), "1.docx");
    EXPECT_EQ(file.record->GetCreateTime(), 5u);
    // Only EXPECT checks come before this line, so zlib is loaded again even when one of them
    // fails, and later tests can still inflate.
    ASSERT_EQ(InitCompressZLib(kZlibSoname), 0);
}

TEST(OfficeRenameRegistry, OfficeExtensionsHaveTheirHandlers)
{
    // Fills the registry before any extension is looked up.
    InitRenameFile();
    struct Case {
        const char* extension;
        RenameFileCreate expected;
    };
    // clang-format off
    const Case kCases[] = {
        {"doc", CreateComDocumentRename}, {"dot", CreateComDocumentRename}, {"ppt", CreateComDocumentRename},
        {"suo", CreateComDocumentRename}, {"xls", CreateComDocumentRename}, {"xla", CreateComDocumentRename},
        {"docx", CreateOfficeXRename},    {"pptx", CreateOfficeXRename},    {"xlsx", CreateOfficeXRename},
        {"pps", nullptr},                 {"odt", nullptr},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.extension);
        // "pps" and "odt" must have no handler, which GetRenameFunc shows by returning null.
        EXPECT_EQ(GetRenameFunc(MakeFileTypeId(c.extension)), c.expected);
    }
}
