/*
 * Tests the compound document parser in four areas: carving LibreOffice fixtures, sizing built
 * compound files from their FAT and naming their kind from directory entries, refusing files whose
 * end is not seen, and reaching FAT sectors through a DIFAT sector. Compound builds a small file:
 * a header, one FAT sector, directory sectors, then data filled with 0x5A. LargeCompound builds a
 * 14000-sector file whose 110th FAT sector is listed in a DIFAT sector. Each carve places a file
 * on a zeroed disk and compares the carved start sector, size and name.
 */
#include "FileParser/CDRFileParserDoc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CarvingHarness.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "PutBytes.h"

namespace NORV {
namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kWindow = 64 * 1024;

CDRRefPtr<CDRFileParserMgr> DocRegistry()
{
    // The doc parser is keyed by the same eight signature bytes that Compound writes into its
    // header.
    return MakeRegistry({{MakeFileTypeId("doc"), CreateFileParserDoc, 0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"}});
}

struct tagCompound {
    // Either 512 or 4096, which selects the header fields Compound writes.
    uint32_t sectorBytes = 512;
    // One directory entry per name, 128 bytes each, so a 512-byte sector holds 4 and a 4096-byte
    // sector holds 32.
    std::vector<std::string> names = {"Root Entry", "WordDocument"};
    // Sectors of 0x5A data after the directory.
    uint32_t dataSectors = 3;
    bool fatInHeader = true;  // the header lists its FAT sector
};

// Header, FAT in sector 0, the directory from sector 1, then the data.
std::vector<uint8_t> Compound(const tagCompound& c)
{
    // For six names in 512-byte sectors: perSector is 4, dirSectors is (6 + 3) / 4 = 2, sectors is
    // 1 + 2 + 3 = 6, and the file is 7 * 512 bytes with the header.
    const uint32_t perSector = c.sectorBytes / 128;
    const uint32_t dirSectors = static_cast<uint32_t>((c.names.size() + perSector - 1) / perSector);
    const uint32_t sectors = 1 + dirSectors + c.dataSectors;
    std::vector<uint8_t> file((sectors + 1) * static_cast<size_t>(c.sectorBytes), 0);
    const uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(signature, signature + 8, file.begin());
    // Version 3 or 4 at 0x1A, and sector shift 9 or 12 at 0x1E, since 2^9 = 512 and 2^12 = 4096.
    PutLe16(file, 0x1A, c.sectorBytes == 512 ? 3 : 4);
    PutLe16(file, 0x1E, c.sectorBytes == 512 ? 9 : 12);
    // One FAT sector (0x2C), with the directory starting at sector 1 (0x30).
    PutLe32(file, 0x2C, 1);
    PutLe32(file, 0x30, 1);
    for (size_t i = 0; i < 109; ++i) PutLe32(file, 0x4C + 4 * i, 0xFFFFFFFF);
    // Every one of the 109 header DIFAT slots is free, then the first names FAT sector 0 unless
    // fatInHeader is false.
    PutLe32(file, 0x4C, c.fatInHeader ? 0 : 0xFFFFFFFF);
    // Sector s starts at byte (s + 1) * sectorBytes, after the header, so the FAT in sector 0 is
    // at sectorBytes.
    const size_t fat = c.sectorBytes;
    for (uint32_t i = 0; i < c.sectorBytes / 4; ++i) PutLe32(file, fat + 4 * i, 0xFFFFFFFF);
    // 0xFFFFFFFD marks sector 0 as a FAT sector; all entries past the file's sectors stay free.
    PutLe32(file, fat, 0xFFFFFFFD);
    for (uint32_t s = 1; s < sectors; ++s) {
        const bool last = s == dirSectors || s == sectors - 1;
        // Chains the directory and then the data, each ending in 0xFFFFFFFE. With 2 directory
        // sectors and 6 sectors this gives 1 to 2, then 3 to 4 to 5.
        PutLe32(file, fat + 4 * s, last ? 0xFFFFFFFE : s + 1);
    }
    for (size_t e = 0; e < c.names.size(); ++e) {
        // Entries start in sector 1, at byte 2 * sectorBytes. Each name is stored in UTF-16LE, its
        // byte length plus a terminator goes at +64, and the type goes at +66: 5 for the root, 2
        // for streams.
        const size_t entry = 2 * static_cast<size_t>(c.sectorBytes) + 128 * e;
        for (size_t k = 0; k < c.names[e].size(); ++k) file[entry + 2 * k] = static_cast<uint8_t>(c.names[e][k]);
        PutLe16(file, entry + 64, static_cast<uint16_t>(2 * c.names[e].size() + 2));
        file[entry + 66] = e == 0 ? 5 : 2;
    }
    // The data starts after the header, FAT and directory, at (2 + dirSectors) * sectorBytes, and
    // runs to the file's end.
    const size_t data = (2 + dirSectors) * static_cast<size_t>(c.sectorBytes);
    std::fill(file.begin() + static_cast<std::ptrdiff_t>(data), file.end(), 0x5A);
    return file;
}

TEST(CDRFileParserDocTest, CarvesLibreOfficeDocumentsByteExactWithTheirKind)
{
    for (const char* name : {"doc.doc", "xls.xls"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> file = ReadFixture(name);
        std::vector<uint8_t> disk(2 * kWindow, 0);
        // Each fixture starts three sectors before the second window, at sector (65536 - 1536) /
        // 512 = 125, so it crosses the window boundary.
        Place(disk, kWindow - 3 * kSector, file);
        const uint64_t sector = (kWindow - 3 * kSector) / kSector;
        EXPECT_EQ(Carve(*DocRegistry(), disk),
                  (std::vector<tagCarvedFile>{{sector, file.size(), std::to_string(sector) + (name + 3)}}));
    }
}

TEST(CDRFileParserDocTest, SizesFromTheFatAndKindsFromAnyDirectoryEntry)
{
    struct Case {
        const char* why;
        tagCompound file;
        const char* name;
        uint64_t size;  // the whole file when 0
    };
    const std::vector<std::string> many = {"Root Entry",         "CompObj", "Ole", "1Table", "SummaryInformation",
                                           "PowerPoint Document"};
    // Each file sits at sector 1, so each name begins with "1". The kind follows the stream name
    // of any directory entry, and "na" is used when no name gives a kind.
    const Case cases[] = {
        {"Word stream as entry 1", {}, "1.doc", 0},
        {"a presentation stream as entry 5, in the second directory sector", {512, many}, "1.ppt", 0},
        {"a workbook", {512, {"Root Entry", "Workbook"}}, "1.xls", 0},
        {"a Visio drawing has no name of its own", {512, {"Root Entry", "VisioDocument"}}, "1.na", 0},
        {"no known stream", {512, {"Root Entry", "Contents"}}, "1.na", 0},
        {"4096-byte sectors, measured with their own size", {4096, many, 2}, "1.ppt", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::vector<uint8_t> file = Compound(c.file);
        std::vector<uint8_t> disk(4 * kWindow, 0);
        Place(disk, kSector, file);
        EXPECT_EQ(Carve(*DocRegistry(), disk),
                  (std::vector<tagCarvedFile>{{1, c.size ? c.size : file.size(), c.name}}));
    }
}

// What no compound file can be, or a file whose end was not seen: nothing
// is carved, neither at the header's estimate nor cut at the disk's end.
TEST(CDRFileParserDocTest, AFileWhoseEndIsNotSeenIsNotCarved)
{
    const std::vector<uint8_t> doc = ReadFixture("doc.doc");  // FAT in sector 0, directory in sector 15
    std::vector<uint8_t> half(doc.begin(), doc.begin() + doc.size() / 2);
    std::vector<uint8_t> noDirectory = doc;
    // Byte range 16 * 512 to 17 * 512 is file sector 15 once the header is counted, which is the
    // directory.
    std::fill(noDirectory.begin() + 16 * kSector, noDirectory.begin() + 17 * kSector, 0x5A);
    std::vector<uint8_t> noFat = Compound({});
    PutLe32(noFat, 0x2C, 0);
    std::vector<uint8_t> hugeFat = Compound({});
    PutLe32(hugeFat, 0x2C, 0xFFFFFFFF);
    struct Case {
        const char* why;
        std::vector<uint8_t> file;
    };
    const Case cases[] = {
        {"the first half of a document, then empty space", half},
        {"a document whose directory sector was overwritten", noDirectory},
        {"a header without FAT sectors", noFat},
        {"a header claiming 0xFFFFFFFF FAT sectors", hugeFat},
        {"a FAT that the header does not list", Compound({512, {"Root Entry", "WordDocument"}, 3, false})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> disk(2 * kWindow, 0);
        Place(disk, kSector, c.file);
        // END with no records means the parser gave up without carving anything.
        const tagOnlyParserEnd end = CarveWithOneParser(*DocRegistry(), disk);
        EXPECT_EQ(end.status, PARSER_STAT_RUNNING | PARSER_STAT_END);
        EXPECT_EQ(end.records, 0u);
    }
}

// A document of 14,000 sectors needs 110 FAT sectors, one more than the
// header lists: the last is listed in a DIFAT sector. Most of its data is
// empty, as in a document with blank pages.
std::vector<uint8_t> LargeCompound(bool difatBehindItsFat)
{
    constexpr uint32_t sectors = 14000;
    constexpr uint32_t fatSectors = 110;
    // firstFat is 14000 - 1 - 110 = 13889, so the FAT fills sectors 13889 to 13998. The DIFAT is
    // either in sector 13999, after every FAT sector, or in sector 13888, just before them.
    constexpr uint32_t firstFat = sectors - 1 - fatSectors;
    const uint32_t difat = difatBehindItsFat ? sectors - 1 : firstFat - 1;
    std::vector<uint8_t> file((sectors + 1) * kSector, 0);
    std::vector<uint8_t> header = Compound({});
    std::copy(header.begin(), header.begin() + kSector, file.begin());
    // 110 FAT sectors cover 110 * 128 = 14080 entries, enough for 14000 sectors, where 109 would
    // cover only 13952.
    PutLe32(file, 0x2C, fatSectors);
    PutLe32(file, 0x30, 0);
    PutLe32(file, 0x44, difat);
    // The DIFAT's first sector goes at 0x44 and its sector count, 1, at 0x48; the directory moves
    // to sector 0 (0x30).
    PutLe32(file, 0x48, 1);
    // The header's 109 slots list FAT sectors 13889 to 13997.
    for (uint32_t i = 0; i < 109; ++i) PutLe32(file, 0x4C + 4 * i, firstFat + i);
    // Byte offset of a sector, counting the header as the first 512 bytes.
    auto at = [](uint32_t sector) { return (sector + 1) * kSector; };
    // The directory in sector 0.
    const std::vector<uint8_t> directory(header.begin() + 2 * kSector, header.begin() + 3 * kSector);
    std::copy(directory.begin(), directory.end(), file.begin() + at(0));
    // The DIFAT sector lists the 110th FAT sector; its last entry ends the chain.
    for (uint32_t i = 0; i < 128; ++i) PutLe32(file, at(difat) + 4 * i, 0xFFFFFFFF);
    // The 110th FAT sector, 13998.
    PutLe32(file, at(difat), firstFat + 109);
    PutLe32(file, at(difat) + 4 * 127, 0xFFFFFFFE);
    // Every FAT entry of the file's sectors is in use, the rest free.
    for (uint32_t k = 0; k < fatSectors; ++k) {
        for (uint32_t i = 0; i < 128; ++i) {
            const uint32_t sector = k * 128 + i;
            // Every sector below 14000 is a one-sector chain ending in 0xFFFFFFFE, and the last 80
            // entries of the final FAT sector are free.
            PutLe32(file, at(firstFat + k) + 4 * i, sector < sectors ? 0xFFFFFFFE : 0xFFFFFFFF);
        }
    }
    return file;
}

TEST(CDRFileParserDocTest, FatSectorsPastTheHeadersListAreFoundThroughTheDifat)
{
    const std::vector<uint8_t> file = LargeCompound(false);
    // Four windows of zeros follow the file.
    std::vector<uint8_t> disk(file.size() + 4 * kWindow, 0);
    Place(disk, kSector, file);
    EXPECT_EQ(Carve(*DocRegistry(), disk), (std::vector<tagCarvedFile>{{1, file.size(), "1.doc"}}));
    // A DIFAT sector behind the FAT sector it lists comes too late for the walk.
    Place(disk, kSector, LargeCompound(true));
    EXPECT_TRUE(Carve(*DocRegistry(), disk).empty());
}

TEST(CDRFileParserDocTest, RatesTheSignatureOnly)
{
    std::vector<uint8_t> sector = Compound({});
    tagFILE_PARSER_PARA para{0, MakeFileTypeId("doc"), nullptr, nullptr, nullptr};
    CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserDoc(&para));
    long long size = 99;
    // A 512-byte sector with the signature rates 4 and leaves size untouched. With 511 bytes, or
    // with a signature byte cleared, the rating is 0.
    EXPECT_EQ(parser->CheckFileFormat(sector.data(), 512, size, 0), 4);
    EXPECT_EQ(size, 99);
    EXPECT_EQ(parser->CheckFileFormat(sector.data(), 511, size, 0), 0);
    sector[7] = 0;
    EXPECT_EQ(parser->CheckFileFormat(sector.data(), 512, size, 0), 0);
}

}  // namespace
}  // namespace NORV
