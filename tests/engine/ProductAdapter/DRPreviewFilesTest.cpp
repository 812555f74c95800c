/*
 * Checks the office preview readers on archives and compound files built in memory by
 * ZipImageBuilder and CompoundFileBuilder. The OpenXML cases show which parts give text and in
 * what order, that the zip directory is bounded by the image, and that damaged XML, size limits
 * and the stop callback end the reading. The compound cases pick the stream reader by the
 * extension's file type id. Preview fills its output with "stale" first, so every expected result,
 * empty ones included, shows the text was replaced. The fixture loads zlib before each test.
 */
#include "ProductAdapter/DRPreviewFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CompoundFileBuilder.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "OfficeStreamBytes.h"
#include "ProductAdapter/DRRuntimeZlib.h"
#include "ProductAdapter/DRZipDirectory.h"
#include "ZipImageBuilder.h"

using namespace NORV;

namespace {

std::string Preview(const std::string& extension, const std::vector<uint8_t>& bytes)
{
    std::string text = "stale";
    // MakeFileTypeId turns the extension into the type id that picks the reader; the return value
    // is dropped and only the text is compared.
    GetOfficePreviewText(MakeFileTypeId(extension), bytes.data(), bytes.size(), text);
    return text;
}

class OfficePreview : public ::testing::Test {
protected:
    // ASSERT in SetUp stops the test before any reading when the library cannot be loaded.
    void SetUp() override { ASSERT_EQ(InitCompressZLib(kZlibSoname), 0); }
};

}  // namespace

// Expected texts are the chosen parts' character data run together, with nothing between parts:
// slide2, slide1 and slide3 give "SecondFirstThird", and attribute values such as w:id="7" never
// show.
TEST_F(OfficePreview, OpenXmlTextParts)
{
    struct Case {
        const char* why;
        std::string extension;
        std::vector<uint8_t> zip;
        std::string expected;
    };
    // clang-format off
    const std::vector<Case> kCases = {
        {"slides in archive order, never layouts or masters", "pptx",
         ZipImageBuilder()
             .Add("ppt/slides/slide2.xml", "<p:sld><a:t>Second</a:t></p:sld>")
             .Add("ppt/slideLayouts/slideLayout1.xml", "<l><a:t>Layout</a:t></l>")
             .Add("ppt/slides/slide1.xml", "<p:sld><a:t>First</a:t></p:sld>")
             .Add("ppt/slideMasters/slideMaster1.xml", "<m><a:t>Master</a:t></m>")
             .Add("ppt/slides/slide3.xml", "<p:sld><a:t>Third</a:t></p:sld>")
             .Build(),
         "SecondFirstThird"},
        {"the document's text, without its namespaces or other attribute values", "docx",
         ZipImageBuilder()
             .Add("docProps/core.xml", "<c><t>not text</t></c>")
             .Add("word/document.xml", "<w:document xmlns:w=\"urn:w\"><w:p w:id=\"7\"><w:t>Hello</w:t></w:p></w:document>")
             .Build(),
         "Hello"},
        {"shared strings only", "xlsx",
         ZipImageBuilder()
             .Add("xl/workbook.xml", "<workbook><sheet name=\"Sheet1\"/></workbook>")
             .Add("xl/sharedStrings.xml", "<sst><si><t>alpha</t></si><si><t>beta</t></si></sst>")
             .Build(),
         "alphabeta"},
        {"a stored part ends the reading", "docx",
         ZipImageBuilder()
             .Add("ppt/slides/slide1.xml", "<a>one one one one one one</a>")
             .Add("word/document.xml", "<a>plain plain plain plain plain</a>", true)
             .Add("ppt/slides/slide2.xml", "<a>two two two two two two</a>")
             .Build(),
         "one one one one one one"},
        {"not a zip image", "docx", Bytes(std::string(200, 'Q')), ""},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // In the stored-part case slide1 is read though the extension is docx, and the stored
        // word/document.xml ends the reading before slide2.
        EXPECT_EQ(Preview(c.extension, c.zip), c.expected);
    }
}

namespace {

// Word's main namespace; SuiteMemo binds it to a chosen prefix, and the ns0 case shows the text is
// found under that prefix, not only under "w".
constexpr char kWordNamespace[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// A memo as an office suite saves it: a byte-order mark and a declaration,
// prefixes besides Word's own, a tab stop, preserved spaces, a tab, a table,
// a line break and an empty paragraph.
std::string SuiteMemo(const std::string& prefix)
{
    // p is the prefix with its colon, so every element name reads as "w:t" or "ns0:t".
    const std::string p = prefix + ":";
    return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<" + p +
           "document xmlns:o=\"urn:schemas-microsoft-com:office:office\" xmlns:" + prefix + "=\"" + kWordNamespace +
           "\" xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"><" + p + "body><" + p + "p><" + p +
           "pPr><" + p + "tabs><" + p + "tab " + p + "val=\"left\" " + p + "pos=\"720\"/></" + p + "tabs></" + p +
           "pPr><" + p + "r><" + p + "t>MEMO</" + p + "t></" + p + "r></" + p + "p><" + p + "p><" + p + "r><" + p +
           "t xml:space=\"preserve\">To: </" + p + "t></" + p + "r><" + p + "r><" + p + "tab/><" + p + "t>Bob</" + p +
           "t></" + p + "r></" + p + "p><" + p + "tbl><" + p + "tr><" + p + "tc><" + p + "p><" + p + "r><" + p +
           "t>Cell</" + p + "t></" + p + "r></" + p + "p></" + p + "tc></" + p + "tr></" + p + "tbl><" + p + "p><" + p +
           "r><" + p + "t>One</" + p + "t><" + p + "br/><" + p + "t>Two</" + p + "t></" + p + "r></" + p + "p><" + p +
           "p/><" + p + "p><" + p + "r><" + p + "t>End</" + p + "t></" + p + "r></" + p + "p><" + p + "sectPr/></" + p +
           "body></" + p + "document>";
}

// The parts an office suite writes, document last.
ZipImageBuilder SuiteParts(const std::string& document)
{
    // Of these parts, core.xml and styles.xml hold text ("not text", "Normal") that must not show
    // up in a docx preview.
    ZipImageBuilder zip;
    zip.Add("[Content_Types].xml", "<Types xmlns=\"urn:t\"><Default Extension=\"xml\"/></Types>")
        .Add("_rels/.rels", "<Relationships><Relationship Target=\"word/document.xml\"/></Relationships>")
        .Add("docProps/core.xml",
             "<cp:coreProperties xmlns:cp=\"urn:cp\"><cp:title>not text</cp:title></cp:coreProperties>")
        .Add("word/_rels/document.xml.rels", "<Relationships><Relationship Target=\"styles.xml\"/></Relationships>")
        .Add("word/styles.xml", "<w:styles xmlns:w=\"urn:w\"><w:name>Normal</w:name></w:styles>")
        .Add("word/document.xml", document);
    return zip;
}

}  // namespace

TEST_F(OfficePreview, WordDocumentsAsWritersSaveThem)
{
    // Each paragraph ends in "\n" except the last; w:tab gives "\t", w:br gives "\n", and the
    // empty w:p gives an empty line. The preserved "To: " keeps its space, and the tab stops
    // inside w:pPr give nothing.
    const std::string memoText = "MEMO\nTo: \tBob\nCell\nOne\nTwo\n\nEnd";
    const std::string plain = std::string("<w:document xmlns:w=\"") + kWordNamespace +
                              "\"><w:body><w:p><w:r><w:t>Hello</w:t></w:r></w:p></w:body></w:document>";
    struct Case {
        const char* why;
        std::vector<uint8_t> zip;
        std::string expected;
    };
    // clang-format off
    const std::vector<Case> kCases = {
        {"a plain document ends with its last character", ZipImageBuilder().Add("word/document.xml", plain).Build(),
         "Hello"},
        {"sizes only in the central directory, data descriptors after the data",
         SuiteParts(SuiteMemo("w")).WithDataDescriptors().Build(), memoText},
        {"the same with sizes in the local headers", SuiteParts(SuiteMemo("w")).Build(), memoText},
        {"Word's namespace under another prefix", SuiteParts(SuiteMemo("ns0")).WithDataDescriptors().Build(),
         memoText},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Preview("docx", c.zip), c.expected);
    }
}

// Where the central directory is missing or damaged, the local headers are
// walked; a part that names sizes beyond the image is left out.
TEST_F(OfficePreview, ZipDirectoryEntriesAreBoundedByTheImage)
{
    const std::vector<uint8_t> whole =
        ZipImageBuilder().Add("docProps/app.xml", "<x/>").Add("word/document.xml", "<a>kept kept kept</a>").Build();
    const std::vector<tagZipPart> parts = ListZipParts(whole.data(), whole.size());
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1].name, "word/document.xml");
    // 21 is the length of "<a>kept kept kept</a>": 3 + 14 + 4.
    EXPECT_EQ(parts[1].uncompressedSize, 21u);
    EXPECT_EQ(parts[1].compressedSize, RawDeflate(Bytes("<a>kept kept kept</a>")).size());

    // The end record's 22 bytes, before them two central headers of 46 bytes and their names.
    const size_t firstName = std::string("docProps/app.xml").size();
    const size_t end = whole.size() - 22;
    const size_t directory = end - 2 * 46 - firstName - std::string("word/document.xml").size();
    // second is where the second central header starts: one 46-byte header and the first name
    // after directory.
    const size_t second = directory + 46 + firstName;
    struct Case {
        const char* why;
        size_t offset;
        uint32_t value;
        size_t width;
        size_t parts;
    };
    // Offsets follow the zip layout. In the end record +10 is the total entry count, +12 the
    // directory size and +16 its offset; in a central header +20 is the compressed size, +28 the
    // name length and +42 the local header offset. A bad end record leaves no parts, a bad second
    // header drops only that part.
    const Case kCases[] = {
        {"entry count beyond what the directory holds", end + 10, 0xFFFF, 2, 0},
        {"directory offset beyond the end record", end + 16, 0xFFFFFFFF, 4, 0},
        {"directory size beyond the end record", end + 12, 0x7FFFFFFF, 4, 0},
        {"compressed size beyond the image", second + 20, 0x7FFFFFFF, 4, 1},
        {"local header offset beyond the image", second + 42, 0xFFFFFFF0, 4, 1},
        {"name length beyond the directory", second + 28, 0xFFFF, 2, 1},
        {"a central header without its signature", second, 0, 4, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bad = whole;
        // The value is written little-endian, width bytes from offset.
        for (size_t k = 0; k < c.width; ++k) bad[c.offset + k] = static_cast<uint8_t>(c.value >> (8 * k));
        EXPECT_EQ(ListZipParts(bad.data(), bad.size()).size(), c.parts);
        // Without a usable directory, or without the part, nothing past the image is read.
        Preview("docx", bad);
    }
    // 21 bytes are one short of the 22-byte end record, so no part is found.
    EXPECT_TRUE(ListZipParts(whole.data(), 21).empty());
    EXPECT_TRUE(ListZipParts(nullptr, 100).empty());
    std::vector<uint8_t> trailing = whole;
    trailing.resize(whole.size() + 5000, 0x5A);
    EXPECT_EQ(ListZipParts(trailing.data(), trailing.size()).size(), 2u) << "bytes after the archive, as carved";
    // The image is cut where the central directory began, so only local headers remain for the
    // reader to walk.
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(directory));
    EXPECT_EQ(Preview("docx", cut), "kept kept kept") << "a carved file cut before its directory";
}

TEST_F(OfficePreview, DamagedXmlKeepsWhatCameBeforeTheFault)
{
    std::string body;
    for (int k = 0; k < 4000; ++k) body += "<b>kept</b>";  // past the reader's first chunk
    // The closing </a> while <c> is open is the fault. 4000 elements of 11 bytes make 44000 bytes
    // before it; the result starts with their text and holds none of the "cut" inside the open
    // <c>.
    const std::string text =
        Preview("docx", ZipImageBuilder().Add("word/document.xml", "<a>" + body + "<c>cut</a></c>").Build());
    EXPECT_EQ(text.substr(0, 8), "keptkept");
    EXPECT_EQ(text.find("cut"), std::string::npos);
}

TEST_F(OfficePreview, FindXmlDataWalksRecords)
{
    std::vector<uint8_t> zip =
        ZipImageBuilder().Add("docProps/app.xml", "<x/>").Add("xl/sharedStrings.xml", "<sst>abc</sst>").Build();
    unsigned long long type = 0;
    unsigned int offset = 0;
    unsigned int compressed = 0;
    // The call passes over app.xml and answers the first text part: 14 is the uncompressed length
    // of "<sst>abc</sst>", and its name gives the xlsx type.
    const long long size = FindXmlDataFromOffice(zip.data(), type, offset, compressed, zip.size());
    EXPECT_EQ(size, 14);
    EXPECT_EQ(type, MakeFileTypeId("xlsx"));
    EXPECT_EQ(compressed, RawDeflate(Bytes("<sst>abc</sst>")).size());
    // offset is read and moved by the call; adding the compressed size steps over the part's data.
    offset += compressed;
    EXPECT_EQ(FindXmlDataFromOffice(zip.data(), type, offset, compressed, zip.size()), -1)
        << "central directory and end record are passed over";

    struct Case {
        const char* why;
        size_t offset;
        uint16_t value;
    };
    // Offsets lie inside the first local header, at the image's start: 26 is the name length, 28
    // the extra length, and 20 the upper half of the compressed size, which so grows past
    // 0xFFFF0000.
    const Case kCases[] = {
        {"name length past the end", 26, 0xFFFF},
        {"extra length past the end", 28, 0xFFFF},
        {"compressed size past the end", 20, 0xFFFF},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bad = zip;
        bad[c.offset] = static_cast<uint8_t>(c.value);
        bad[c.offset + 1] = static_cast<uint8_t>(c.value >> 8);
        offset = 0;
        EXPECT_EQ(FindXmlDataFromOffice(bad.data(), type, offset, compressed, bad.size()), -1);
    }
    offset = 0;
    EXPECT_EQ(FindXmlDataFromOffice(nullptr, type, offset, compressed, 100), -1);
    // 22 bytes are fewer than one local header's fixed 30 bytes.
    EXPECT_EQ(FindXmlDataFromOffice(zip.data(), type, offset, compressed, 22), -1);
}

TEST_F(OfficePreview, PartsLargerThanThePreviewLimitAreNotInflated)
{
    const std::vector<uint8_t> data = RawDeflateStored(Bytes("<a>x</a>"));
    std::string text;
    // The third argument is the declared uncompressed size; one past kMaxPreviewFileBytes is
    // refused without inflating, while 8, the true size of "<a>x</a>", is read.
    EXPECT_FALSE(ReadTxtFromXml(const_cast<uint8_t*>(data.data()), data.size(), 0xFFFFFFFFull, text));
    EXPECT_FALSE(ReadTxtFromXml(const_cast<uint8_t*>(data.data()), data.size(), kMaxPreviewFileBytes + 1, text));
    EXPECT_TRUE(ReadTxtFromXml(const_cast<uint8_t*>(data.data()), data.size(), 8, text));
    EXPECT_EQ(text, "x");
}

TEST_F(OfficePreview, CompoundDocumentText)
{
    struct Case {
        const char* why;
        std::string extension;
        unsigned shift;
        std::string stream;
        std::vector<uint8_t> bytes;
        std::string expected;
    };
    // The extension, not the stream name, picks the reader: "suo" finds none even with a
    // WordDocument stream.
    const std::vector<Case> kCases = {
        {"PowerPoint keeps placeholder texts", "ppt", 9, "PowerPoint Document",
         PptContainer(0x03E8, {PptTextBytes("Click here to add a title"), PptTextBytes(" and more")}),
         "Click here to add a title and more"},
        {"Excel strings whole", "xls", 9, "Workbook", WorkbookBytes({std::string(40, 's'), "end"}, 5000),
         std::string(40, 's') + "end"},
        {"Word text to the end of its range", "doc", 9, "WordDocument",
         WordDocumentBytes(std::string(600, 'w'), false, 512, 8192), std::string(600, 'w')},
        {"Word text of a version 4 file", "doc", 12, "WordDocument",
         WordDocumentBytes("four kilobyte blocks", false, 1024, 8192), "four kilobyte blocks"},
        {"an extension without reader", "suo", 9, "WordDocument", WordDocumentBytes("x", false, 512, 8192), ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // shift is the sector size as a power of two: 9 gives 512-byte sectors and 12 gives 4096.
        const CompoundImage image = CompoundFileBuilder(c.shift).Add(c.stream, c.bytes).Build();
        EXPECT_EQ(Preview(c.extension, image.bytes), c.expected);
    }
}

TEST_F(OfficePreview, ShortOrOversizedImagesRunNoReader)
{
    // 400 bytes answer 0 and run no reader; at 512 bytes a start of 200 still answers 0, while
    // start 0 answers 1 with empty text.
    std::vector<uint8_t> image(400, 0xD0);
    std::string text;
    unsigned int start = 0;
    unsigned int count = 0;
    EXPECT_EQ(ReadTxtFromOffice2003(image.data(), MakeFileTypeId("ppt"), start, count, image.size(), text), 0);
    image.resize(512);
    start = 200;
    EXPECT_EQ(ReadTxtFromOffice2003(image.data(), MakeFileTypeId("ppt"), start, count, image.size(), text), 0);
    start = 0;
    EXPECT_EQ(ReadTxtFromOffice2003(image.data(), MakeFileTypeId("ppt"), start, count, image.size(), text), 1);
    EXPECT_EQ(text, "");
    // Over kMaxPreviewFileBytes, or with an extension that is not an office one, no text is made.
    EXPECT_FALSE(GetOfficePreviewText(MakeFileTypeId("docx"), image.data(), kMaxPreviewFileBytes + 1, text));
    EXPECT_FALSE(GetOfficePreviewText(MakeFileTypeId("txt"), image.data(), image.size(), text));
}

TEST_F(OfficePreview, ThePreviewReaderAsksTheStopCallbackBeforeEachPart)
{
    const std::vector<uint8_t> zip = ZipImageBuilder()
                                         .Add("ppt/slides/slide1.xml", "<p:sld><a:t>First</a:t></p:sld>")
                                         .Add("ppt/slides/slide2.xml", "<p:sld><a:t>Second</a:t></p:sld>")
                                         .Build();
    struct Case {
        const char* why;
        int answersBeforeStop;  // -1: no callback
        std::string expected;
    };
    const Case kCases[] = {
        {"without a callback every part is read", -1, "FirstSecond"},
        {"going on all the way", 100, "FirstSecond"},
        {"stopped after the first part", 1, "First"},
        {"stopped at once", 0, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        int left = c.answersBeforeStop;
        // The callback answers 1 while answers is above 0, counting down: with 1, the check before
        // slide1 answers 1 and the one before slide2 answers 0, so only "First" is read.
        const DRPreviewStop stop = [](void* context) {
            int& answers = *static_cast<int*>(context);
            return answers-- > 0 ? 1 : 0;
        };
        std::string text;
        // A null callback is passed when answersBeforeStop is -1; left is the callback's context.
        ReadOfficePreview(zip.data(), zip.size(), kPreviewOffice2007, MakeFileTypeId("pptx"),
                          c.answersBeforeStop < 0 ? nullptr : stop, &left, text);
        EXPECT_EQ(text, c.expected);
    }
}
