/*
 * Tests the PDF carver by placing documents on a zeroed disk image and comparing what Carve
 * publishes: start sector, byte length and a name built from the sector number. One test places a
 * real fixture across a 64 KiB window boundary and another at the very end of the disk.
 * Table-driven cases fix where a document ends: behind the last "%%EOF" marker that is followed by
 * empty space, including appended revisions, markers split across spans and documents with no
 * marker at all. The last test covers CheckFileFormat alone, which rates the version digit and
 * leaves the size argument alone.
 */
#include "FileParser/CDRFileParserPdf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CarvingHarness.h"
#include "DataRecoveryCommon/DRUtility.h"

namespace NORV {
namespace {

constexpr uint64_t kSector = 512;
// Carving reads the disk in windows of this size, so the byte-exact tests place documents across
// the boundary at kWindow.
constexpr uint64_t kWindow = 64 * 1024;

CDRRefPtr<CDRFileParserMgr> PdfRegistry()
{
    return MakeRegistry({{MakeFileTypeId("pdf"), CreateFileParserPdf, 0, "%PDF"}});
}

// Names are the start sector in decimal plus ".pdf"; an offset of 1024 gives "2.pdf".
std::string PdfName(uint64_t offset) { return std::to_string(offset / kSector) + ".pdf"; }

std::vector<uint8_t> Text(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

TEST(CDRFileParserPdfTest, CarvesDocumentsByteExact)
{
    const std::vector<uint8_t> doc = ReadFixture("doc.pdf");
    std::vector<uint8_t> disk(2 * kWindow, 0);
    // Starting two sectors before the window ends makes any document longer than 1024 bytes cross
    // into the second window.
    const uint64_t straddling = kWindow - 2 * kSector;
    // Rounds the document up to whole sectors so that it ends inside the last sector; a 1000-byte
    // document rounds up to 1024 and starts at 131072 - 1024 = 130048.
    const uint64_t last = disk.size() - (doc.size() + kSector - 1) / kSector * kSector;
    Place(disk, straddling, doc);
    Place(disk, last, doc);
    EXPECT_EQ(Carve(*PdfRegistry(), disk),
              (std::vector<tagCarvedFile>{{straddling / kSector, doc.size(), PdfName(straddling)},
                                          {last / kSector, doc.size(), PdfName(last)}}));
}

TEST(CDRFileParserPdfTest, EndsBehindTheLastMarkerBeforeEmptySpace)
{
    std::string body(1200, 'x');
    // 9 header bytes plus 501 'y' bytes put "%%EOF" at byte 510, so the expected size is 9 + 501 +
    // 6 = 516, that is kSector + 4.
    std::string split(kSector - 9 - 2, 'y');  // "%%EOF" begins in the span's last 8 bytes
    struct Case {
        const char* why;
        std::string text;
        std::string behind;  // in the next sector
        uint64_t expected;
    };
    // clang-format off
    const Case cases[] = {
        {"CR LF behind the marker", "%PDF-1.7\n" + std::string(280, 'a') + "%%EOF\r\n", "", 296},
        {"LF behind the marker", "%PDF-1.4\n" + std::string(281, 'a') + "%%EOF\n", "", 296},
        {"a marker split between two spans", "%PDF-1.4\n" + split + "%%EOF\n", "", kSector + 4},
        {"an update appended behind the first revision",
         "%PDF-1.4\n" + body + "%%EOF\n" + "4 0 obj\n" + body + "%%EOF\n", "", 9 + 1200 + 6 + 8 + 1200 + 6},
        {"a cross-reference section appended", "%PDF-1.4\n" + body + "%%EOF\n" + "xref\n" + body + "%%EOF\n", "",
         9 + 1200 + 6 + 5 + 1200 + 6},
        {"slack of an old file behind the marker is not the document's",
         "%PDF-1.4\n" + body + "%%EOF\n" + "\xA7\x03 12 0 obj of a deleted file" + body + "%%EOF\n", "",
         9 + 1200 + 6},
        // Spans step by 504 bytes: the last one with data is counted whole.
        {"no marker: up to the span before the empty ones", "%PDF-1.4\n" + body, "", 3 * (kSector - 8)},
        {"empty spans inside the document do not end it", "%PDF-1.4\n" + body,
         std::string(7 * kSector, '\0') + "z%%EOF\n", 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> disk(2 * kWindow, 0);
        Place(disk, kSector, Text(c.text));
        uint64_t expected = c.expected;
        if (!c.behind.empty()) {
            // The trailing text starts at the first sector boundary after the document; 1209 bytes
            // of text round up to 1536, so it lands at 512 + 1536 = 2048.
            const uint64_t behindAt = kSector + (c.text.size() + kSector - 1) / kSector * kSector;
            Place(disk, behindAt, Text(c.behind));
            // When text follows, the carved file must reach the end of that text, counted from the
            // document's start at kSector: 1536 + 7 * 512 + 7 = 5127 bytes in the case that uses
            // it.
            expected = behindAt - kSector + c.behind.size();
        }
        EXPECT_EQ(Carve(*PdfRegistry(), disk), (std::vector<tagCarvedFile>{{1, expected, PdfName(kSector)}}));
    }
}

TEST(CDRFileParserPdfTest, CarvesAShortDocumentInTheDisksLastSector)
{
    const std::vector<uint8_t> doc = Text("%PDF-1.4\n" + std::string(280, 'a') + "%%EOF\r\n");
    std::vector<uint8_t> disk(kWindow, 0);
    // The 296-byte document takes up the last sector of a one-window disk, so nothing follows it
    // to scan.
    Place(disk, disk.size() - kSector, doc);
    EXPECT_EQ(Carve(*PdfRegistry(), disk),
              (std::vector<tagCarvedFile>{{disk.size() / kSector - 1, doc.size(), PdfName(disk.size() - kSector)}}));
}

TEST(CDRFileParserPdfTest, RatesTheVersionDigit)
{
    struct Case {
        const char* head;
        int expected;
    };
    // The first two cases show that both the 1 and 2 major versions are accepted, while a 0 or a
    // letter after "%PDF-" is rated 0.
    const Case cases[] = {{"%PDF-1.7", 4}, {"%PDF-2.0", 4}, {"%PDF-0.9", 0}, {"%PDF-x.1", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        std::vector<uint8_t> sector(512, 0);
        std::memcpy(sector.data(), c.head, 8);
        tagFILE_PARSER_PARA para{0, MakeFileTypeId("pdf"), nullptr, nullptr, nullptr};
        CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserPdf(&para));
        long long size = 99;
        EXPECT_EQ(parser->CheckFileFormat(sector.data(), 512, size, 0), c.expected);
        // A rating must not write the expected size; 99 is kept as a sentinel to show that.
        EXPECT_EQ(size, 99);
    }
}

}  // namespace
}  // namespace NORV
