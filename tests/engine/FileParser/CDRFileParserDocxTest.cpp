/*
 * Tests the Office document parser by carving ZIP-based packages out of a zeroed disk image with
 * the carving harness. OfficeRegistry registers the parser under each of its tags next to the
 * plain archive parser, the way the scan does. Member and Package build minimal packages, and the
 * names of their members decide the kind. The cases check that a document is carved once,
 * byte-exact and with its kind's extension, and that the first telling member decides the kind.
 * They also check that back-to-back packages merge, that the tags match the registration table,
 * and that the rating looks only at record signatures.
 */
#include "FileParser/CDRFileParserDocx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CarvingHarness.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileParser/CDRFileParserTable.h"
#include "FileParser/CDRFileParserZip.h"
#include "PutBytes.h"

namespace NORV {
namespace {

constexpr uint64_t kSector = 512;
// The tests place files so that they cross the first 64 KiB boundary of the disk.
constexpr uint64_t kWindow = 64 * 1024;

// The document parser under its tags, and the archive parser as the scan
// registers it beside: both run at a document's first sector.
CDRRefPtr<CDRFileParserMgr> OfficeRegistry()
{
    std::vector<tagParserRow> rows;
    unsigned char variant = 0;
    for (const auto& tag : CDRFileParserDocx::kTags) {
        // Each tag gets its own variant of the docx type id, counted from 0 in kTags order.
        rows.push_back({MakeFileTypeId("docx", variant++), CreateFileParserDocx, 0,
                        std::string(reinterpret_cast<const char*>(tag), CDRFileParserDocx::kTagBytes)});
    }
    rows.push_back({MakeFileTypeId("zip"), CreateFileParserZip, 0, "PK\x03\x04"});
    return MakeRegistry(rows);
}

std::vector<uint8_t> Member(const std::string& name, uint32_t dataBytes, uint16_t flags = 6)
{
    // The header is 30 bytes: signature at 0, version 20 at 4, flags at 6, compressed size at 18
    // and name length at 26, with every other field left zero.
    std::vector<uint8_t> h(30, 0);
    PutLe32(h, 0, 0x04034B50);
    PutLe16(h, 4, 20);
    PutLe16(h, 6, flags);
    PutLe32(h, 18, dataBytes);
    PutLe16(h, 26, static_cast<uint16_t>(name.size()));
    h.insert(h.end(), name.begin(), name.end());
    // dataBytes copies of 'x' stand for the member's data, so the member ends 30 + name length +
    // dataBytes bytes after its start.
    h.insert(h.end(), dataBytes, 'x');
    return h;
}

std::vector<uint8_t> Package(const std::vector<std::string>& names)
{
    std::vector<uint8_t> out;
    for (const std::string& name : names) {
        const std::vector<uint8_t> member = Member(name, 200);
        out.insert(out.end(), member.begin(), member.end());
    }
    // The 22-byte end record has only its signature set and no central directory comes before it,
    // yet the expected carved size still includes it.
    std::vector<uint8_t> end(22, 0);
    PutLe32(end, 0, 0x06054B50);
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

TEST(CDRFileParserDocxTest, CarvesOfficeDocumentsOnceByteExactWithTheirKind)
{
    struct Case {
        const char* fixture;
        const char* extension;
    };
    const Case cases[] = {{"docx.docx", "docx"}, {"xlsx.xlsx", "xlsx"}, {"pptx.pptx", "pptx"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::vector<uint8_t> file = ReadFixture(c.fixture);
        std::vector<uint8_t> disk(2 * kWindow, 0);
        // The document is placed four sectors before the first window ends, so it straddles the
        // boundary; its sector is (65536 - 2048) / 512 = 124.
        Place(disk, kWindow - 4 * kSector, file);
        const uint64_t sector = (kWindow - 4 * kSector) / kSector;
        // Both the document parser and the archive parser match at this sector, yet exactly one
        // record is expected, named by the sector and the kind's extension.
        EXPECT_EQ(Carve(*OfficeRegistry(), disk),
                  (std::vector<tagCarvedFile>{{sector, file.size(), std::to_string(sector) + "." + c.extension}}));
    }
}

TEST(CDRFileParserDocxTest, TheFirstMemberThatBetraysAKindDecides)
{
    struct Case {
        const char* why;
        std::vector<std::string> names;
        const char* extension;
    };
    // The word/, xl/ and ppt/ folders give docx, xlsx and pptx. The Word-then-workbook case shows
    // the earliest such member wins, and a package with none of them falls to the archive parser
    // as zip.
    const Case cases[] = {
        {"a Word document's third member", {"[Content_Types].xml", "_rels/.rels", "word/document.xml"}, "docx"},
        {"a workbook", {"xl/workbook.xml"}, "xlsx"},
        {"a worksheet", {"docProps/app.xml", "xl/worksheets/sheet1.xml"}, "xlsx"},
        {"a slide layout", {"ppt/slideLayouts/slideLayout1.xml"}, "pptx"},
        {"Word first, a workbook later", {"word/document.xml", "xl/workbook.xml"}, "docx"},
        {"no kind: the archive parser's file", {"a.txt", "b.txt"}, "zip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::vector<uint8_t> file = Package(c.names);
        std::vector<uint8_t> disk(2 * kWindow, 0);
        Place(disk, kSector, file);
        EXPECT_EQ(Carve(*OfficeRegistry(), disk),
                  (std::vector<tagCarvedFile>{{1, file.size(), std::string("1.") + c.extension}}));
    }
}

TEST(CDRFileParserDocxTest, TwoPackagesBackToBackAreOneFile)
{
    // Only the document parser is registered, under the local header signature, so the single
    // record of full size shows that the parser itself runs past the first end record into the
    // second package.
    std::vector<uint8_t> file = Package({"word/document.xml"});
    const std::vector<uint8_t> second = Package({"xl/workbook.xml"});
    const size_t first = file.size();
    file.insert(file.end(), second.begin(), second.end());
    std::vector<uint8_t> disk(2 * kWindow, 0);
    Place(disk, kSector, file);
    const CDRRefPtr<CDRFileParserMgr> registry =
        MakeRegistry({{MakeFileTypeId("docx"), CreateFileParserDocx, 0, "PK\x03\x04"}});
    EXPECT_EQ(Carve(*registry, disk), (std::vector<tagCarvedFile>{{1, file.size(), "1.docx"}}));
    // This check confirms that the expected size covers the second package and not just the first.
    EXPECT_LT(first, file.size());
}

// The archive parser leaves a document to this parser by these tags: they
// must be the registration table's rows for it.
TEST(CDRFileParserDocxTest, TheTagsAreTheRegistrationTablesRows)
{
    std::vector<std::string> rows;
    // Rows are collected in table order, so the comparison checks their order as well as their
    // content.
    for (const tagFILE_PARSER_ROW& row : FileParserTable()) {
        if (row.create == CreateFileParserDocx) rows.emplace_back(row.tag);
    }
    std::vector<std::string> tags;
    for (const auto& tag : CDRFileParserDocx::kTags) {
        tags.emplace_back(reinterpret_cast<const char*>(tag), CDRFileParserDocx::kTagBytes);
    }
    EXPECT_EQ(rows, tags);
}

TEST(CDRFileParserDocxTest, RatesRecordSignaturesOnly)
{
    std::vector<uint8_t> sector(512, 0);
    tagFILE_PARSER_PARA para{0, MakeFileTypeId("docx"), nullptr, nullptr, nullptr};
    CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserDocx(&para));
    long long size = 77;
    // The local header, central directory and end record signatures each rate 4, and none of them
    // changes size.
    for (uint32_t signature : {0x04034B50u, 0x02014B50u, 0x06054B50u}) {
        PutLe32(sector, 0, signature);
        EXPECT_EQ(parser->CheckFileFormat(sector.data(), 512, size, 0), 4);
    }
    EXPECT_EQ(size, 77);
    // A buffer of 511 bytes rates 0 even though a valid signature is at its start.
    EXPECT_EQ(parser->CheckFileFormat(sector.data(), 511, size, 0), 0);
    // The data descriptor signature is not one of the records that are rated.
    PutLe32(sector, 0, 0x08074B50);
    EXPECT_EQ(parser->CheckFileFormat(sector.data(), 512, size, 0), 0);
}

}  // namespace
}  // namespace NORV
