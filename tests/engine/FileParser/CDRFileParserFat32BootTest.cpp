/*
 * Tests the FAT32 boot-sector parser. CheckFileFormat rates a sector, and IsFat32BootSector
 * applies the full test, which some rated sectors fail. RateAndParse, through ParseAt, then lists
 * the volume record, plus a second record when the backup-sector field points back to an earlier
 * volume start. Further cases cover the two total-sector fields, large sectors in a short buffer
 * and a sector that repeats the one before it.
 */
#include "FileParser/CDRFileParserFat32Boot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BootSectors.h"
#include "PutBytes.h"
#include "StructureScan.h"

namespace NORV {
namespace {

constexpr int kParsed = PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE;
constexpr int kRejected = PARSER_STAT_RUNNING | PARSER_STAT_END;

// The parser sits at sector times 512 while the window starts at firstSector, so the parsed sector
// lies (sector - firstSector) sectors into the buffer; the status comes back through the
// reference.
CDRRefPtr<IDRFileParser> ParseAt(const std::vector<uint8_t>& bytes, unsigned long long sector, int& status,
                                 unsigned long long firstSector)
{
    const unsigned long long offset = sector * 512;
    CDRRefPtr<IDRFileParser> parser = CreateAt(CreateFileParserFat32Boot, offset, "FAT32");
    status = RateAndParse(*parser, *MakeWindow(bytes, firstSector, 512), offset);
    return parser;
}

TEST(CDRFileParserFat32BootTest, RatesAndTestsBootSectors)
{
    struct tagCase {
        const char* why;
        size_t offset;
        uint8_t value;
        int rating;
        bool full;
    };
    // Each case changes one byte of a valid sector; the last two still rate 4 yet fail
    // IsFat32BootSector, so the rating is looser than the full test.
    const tagCase kCases[] = {
        {"a boot sector (EB 58 90)", 0, 0xEB, 4, true},
        {"a 16-bit jump (E9) without its NOP", 2, 0x00, 0, false},
        {"no 55 AA", 511, 0x00, 0, false},
        {"not FAT32 by its type text", 86, '6', 0, false},
        {"no extended signature", 66, 0x28, 0, false},
        {"three FATs", 16, 3, 0, false},
        {"0x100 heads", 27, 1, 4, false},
        {"a reserved byte set", 0x3F, 1, 4, false},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> boot = MakeFat32Boot();
        boot[c.offset] = c.value;
        CDRRefPtr<IDRFileParser> parser = CreateAt(CreateFileParserFat32Boot, 0, "FAT32");
        long long size = 0;
        EXPECT_EQ(parser->CheckFileFormat(boot.data(), 512, size, 0), c.rating);
        EXPECT_EQ(IsFat32BootSector(boot.data(), 512), c.full);
    }
}

TEST(CDRFileParserFat32BootTest, LargeSectorInAShortWindowRatesThree)
{
    tagFat32BootShape shape;
    shape.bytesPerSector = 4096;
    std::vector<uint8_t> boot = MakeFat32Boot(shape);
    CDRRefPtr<IDRFileParser> parser = CreateAt(CreateFileParserFat32Boot, 0, "FAT32");
    long long size = 0;
    // A 4096-byte sector given as 2048 bytes rates 3, one step below the 4 it gets once the whole
    // sector is there.
    EXPECT_EQ(parser->CheckFileFormat(boot.data(), 2048, size, 0), 3);
    EXPECT_EQ(parser->CheckFileFormat(boot.data(), 4096, size, 0), 4);
}

TEST(CDRFileParserFat32BootTest, BootSectorPastTheBackupFieldNamesTwoVolumes)
{
    struct tagCase {
        const char* why;
        unsigned long long sector;
        size_t records;
        unsigned long long parent;
    };
    // At sector 63 the backup field 6 puts a volume start at 63 - 6 = 57, which is named as parent
    // and as the second record. At sector 4 the subtraction would go below zero, so there is no
    // parent and only one record.
    const tagCase kCases[] = {
        {"at sector 63 with backup field 6", 63, 2, 57},
        {"at sector 4 with backup field 6", 4, 1, CDRFileNode::kNoIndex},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bytes = MakeFat32Boot();
        bytes.resize(4096, 0);
        int status = 0;
        CDRRefPtr<IDRFileParser> parser = ParseAt(bytes, c.sector, status, c.sector);
        ASSERT_EQ(status, kParsed);
        IDRFileNode* node = NodeOf(*parser);
        EXPECT_EQ(node->GetNodeIndex(), c.sector);
        EXPECT_EQ(node->GetNodeParentIndex(), c.parent);
        CDRRefPtr<IDRFileInfo> first = NodeRecord(*node, 0);
        ASSERT_TRUE(first);
        EXPECT_EQ(RecordName(*first), "Fat32");
        EXPECT_EQ(first->GetFileSize(), 1000000ull * 512);
        EXPECT_EQ(first->GetFilePosition(), c.sector);
        EXPECT_EQ(RootStartSector(*first), c.sector);
        EXPECT_EQ(first->GetCustomSize(), 122);
        ASSERT_EQ(NodeRecord(*node, 1) ? 2u : 1u, c.records);
        if (c.records == 2) {
            EXPECT_EQ(NodeRecord(*node, 1)->GetFilePosition(), c.parent);
            EXPECT_EQ(RootStartSector(*NodeRecord(*node, 1)), c.parent);
        }
    }
}

TEST(CDRFileParserFat32BootTest, VolumeSizeComesFromEitherTotalSectorField)
{
    // mkfs.fat writes the size of a volume below 65536 sectors in the 16-bit field.
    std::vector<uint8_t> bytes = MakeFat32Boot();
    // 40000 sectors in the 16-bit field with the 32-bit field zeroed give 40000 × 512 = 20,480,000
    // bytes.
    PutLe16(bytes, 19, 40000);
    PutLe32(bytes, 32, 0);
    bytes.resize(4096, 0);
    int status = 0;
    CDRRefPtr<IDRFileParser> parser = ParseAt(bytes, 0, status, 0);
    ASSERT_EQ(status, kParsed);
    CDRRefPtr<IDRFileInfo> record = NodeRecord(*NodeOf(*parser), 0);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->GetFileSize(), 40000ull * 512);
}

TEST(CDRFileParserFat32BootTest, CopyOfThePrecedingSectorIsRejected)
{
    std::vector<uint8_t> bytes = MakeFat32Boot();
    const std::vector<uint8_t> copy = bytes;
    bytes.insert(bytes.end(), copy.begin(), copy.end());
    bytes.resize(8192, 0);
    int status = 0;
    // The same bytes sit at sectors 100 and 101: parsed at 100 they are accepted, while the copy
    // at 101, with sector 100 in the window before it, is rejected.
    ParseAt(bytes, 100, status, 100);
    EXPECT_EQ(status, kParsed);
    ParseAt(bytes, 101, status, 100);
    EXPECT_EQ(status, kRejected);
}

}  // namespace
}  // namespace NORV
