/*
 * Tests the NTFS boot-sector parser: the quick rating that CheckFileFormat gives one sector, the
 * fuller IsNtfsBootSector check, and the records that a parse leaves on the parser's node. Boot
 * sectors built by MakeNtfsBoot are put into memory windows by ParseBootAt, which rates and parses
 * them at a device offset. The checks then read the node's index, its parent index and its root
 * records. A primary boot sector yields one record naming its volume's start, while a backup boot
 * sector at a volume's end can also name the start of the volume it ends. A last, parameterised
 * scan runs this parser next to the MFT-record parser over an mkntfs image placed at sector 2048,
 * for 512- and 4096-byte sectors.
 */
#include "FileParser/CDRFileParserBoot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BootSectors.h"
#include "CParserScanDriver.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "DiskImageTools.h"
#include "FileParser/CDRFileParserMftRecord.h"
#include "PutBytes.h"
#include "StructureScan.h"
#include "TestFolder.h"

namespace NORV {
namespace {

// Device sector where the image scan places the volume; the primary boot sector's node index and
// the backup's parent index are expected to equal it.
constexpr unsigned long long kVolumeSector = 2048;

// One boot sector with the given sector size and volume length in sectors; every other field keeps
// the shape's default.
std::vector<uint8_t> NtfsSector(uint16_t sectorBytes, uint64_t totalSectors)
{
    tagNtfsBootShape shape;
    shape.bytesPerSector = sectorBytes;
    shape.totalSectors = totalSectors;
    return MakeNtfsBoot(shape);
}

// Sectors laid out one after the other from device sector firstSector.
struct tagSectors {
    // Consecutive sector bytes; ParseBootAt hands them to MakeWindow with a 512-byte sector size.
    std::vector<uint8_t> bytes;
    // Device sector of bytes[0], so device sector n starts at byte (n - firstSector) * 512 of
    // bytes.
    unsigned long long firstSector;
};

// The byte offset is always sector * 512, so sector 2048 gives 1048576. The parser is created
// there, given a window over the sectors, and rated and parsed at that offset. The status comes
// back through status, and the parser is returned so its node and records can be read.
CDRRefPtr<IDRFileParser> ParseBootAt(const tagSectors& sectors, unsigned long long sector, int& status)
{
    const unsigned long long offset = sector * 512;
    CDRRefPtr<IDRFileParser> parser = CreateAt(CreateFileParserBoot, offset, "ntfs");
    CDRRefPtr<IDRShareMemory> window = MakeWindow(sectors.bytes, sectors.firstSector, 512);
    status = RateAndParse(*parser, *window, offset);
    return parser;
}

TEST(CDRFileParserBootTest, RatesBootSectors)
{
    struct tagCase {
        const char* why;
        size_t offset;
        uint8_t value;
        int expected;
    };
    // Each case changes one byte of a valid 512-byte-sector boot sector. The first case writes
    // 0xEB to byte 0 and still rates 2; each of the other cases rates 0.
    const tagCase kCases[] = {
        {"a boot sector", 0, 0xEB, 2},
        {"no 55 AA on 512-byte sectors", 510, 0, 0},
        {"a jump without its NOP", 2, 0x00, 0},
        {"no extended signature", 38, 0x29, 0},
        {"sector size 0", 12, 0, 0},
        {"sector size 768", 12, 3, 0},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> boot = NtfsSector(512, 100000);
        // The sector-size cases first clear byte 11, the low byte of the 16-bit size at 11, so
        // byte 12 alone sets the size: 0 gives 0 and 3 gives 3 * 256 = 768.
        if (c.offset == 12) boot[11] = 0;
        boot[c.offset] = c.value;
        CDRRefPtr<IDRFileParser> parser = CreateAt(CreateFileParserBoot, 0, "ntfs");
        long long size = 0;
        EXPECT_EQ(parser->CheckFileFormat(boot.data(), 512, size, 0), c.expected);
    }
}

TEST(CDRFileParserBootTest, LargeSectorRatedWithoutItsEndInTheWindow)
{
    std::vector<uint8_t> boot = NtfsSector(4096, 100000);
    CDRRefPtr<IDRFileParser> parser = CreateAt(CreateFileParserBoot, 0, "ntfs");
    long long size = 0;
    // Only 2048 of the 4096 bytes are passed, so the sector's last bytes are not in the view, yet
    // the sector rates 2.
    EXPECT_EQ(parser->CheckFileFormat(boot.data(), 2048, size, 0), 2);
    // Clearing byte 510 removes the 55 AA that the builder put there; the next call passes the
    // whole 4096-byte sector.
    boot[510] = 0;
    EXPECT_EQ(parser->CheckFileFormat(boot.data(), 4096, size, 0), 0) << "no signature anywhere";
    boot[4094] = 0x55;
    boot[4095] = 0xAA;
    EXPECT_EQ(parser->CheckFileFormat(boot.data(), 4096, size, 0), 2) << "signature at the sector's end";
    // The rating accepts 55 AA at the sector's end, but IsNtfsBootSector does not.
    EXPECT_FALSE(IsNtfsBootSector(boot.data(), 4096, ~0ull)) << "the full test wants 55 AA at 510";
}

TEST(CDRFileParserBootTest, FullTestNeedsAVolumeOfAtLeast8193Sectors)
{
    // A third argument of ~0ull sets no device limit, so only the volume length decides here: 8192
    // sectors fail and 8193 pass.
    EXPECT_FALSE(IsNtfsBootSector(NtfsSector(512, 8192).data(), 512, ~0ull));
    EXPECT_TRUE(IsNtfsBootSector(NtfsSector(512, 8193).data(), 512, ~0ull));
    EXPECT_FALSE(IsNtfsBootSector(NtfsSector(512, 8193).data(), 512, 8193 * 512)) << "the volume must fit";
}

TEST(CDRFileParserBootTest, PrimaryBootSectorGivesOneRecord)
{
    tagSectors sectors{NtfsSector(512, 1000000), 2048};
    // Four sectors from device sector 2048 on; the three after the boot sector are zero.
    sectors.bytes.resize(2048, 0);
    int status = 0;
    CDRRefPtr<IDRFileParser> parser = ParseBootAt(sectors, 2048, status);
    EXPECT_EQ(status, PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE);
    IDRFileNode* node = NodeOf(*parser);
    EXPECT_EQ(node->GetNodeIndex(), 2048u);
    // A primary boot sector has no parent node.
    EXPECT_EQ(node->GetNodeParentIndex(), CDRFileNode::kNoIndex);
    CDRRefPtr<IDRFileInfo> record = NodeRecord(*node, 0);
    ASSERT_TRUE(record);
    EXPECT_EQ(RecordName(*record), "NTFS");
    EXPECT_EQ(record->GetFileType(), static_cast<unsigned long long>(kDRFileTypeFileSystemRoot));
    // The size is the volume length, 1000000 * 512 = 512000000 bytes, while the position and start
    // sector are both the boot sector's own sector, 2048.
    EXPECT_EQ(record->GetFileSize(), 1000000ull * 512);
    EXPECT_EQ(record->GetFilePosition(), 2048u);
    EXPECT_EQ(RootStartSector(*record), 2048u);
    EXPECT_EQ(record->GetCustomSize(), 123);
    EXPECT_FALSE(NodeRecord(*node, 1));
    unsigned long long a = 0, b = 0;
    // The confirm offset is the boot sector's byte offset, 2048 * 512 = 1048576.
    EXPECT_EQ(parser->GetConfirmOffset(a, b), 2048u * 512);
    // Device size not known yet: every volume fits.
    EXPECT_EQ(parser->GetMaxFileSize(), 0 - 2048ull * 512);
    EXPECT_EQ(node->GetMaxDistance(), 4ull * 0xFFFFFFF0 + 8);
    EXPECT_EQ(node->GetUsedStat(), 0);
    EXPECT_EQ(node->SetUsedStat(0xFF), 0);
}

// The boot sector sits at 1002048, exactly 1000000 sectors after sector 2048, so taken as a backup
// it ends a volume that began at 2048.
TEST(CDRFileParserBootTest, BackupBootSectorGivesTheVolumeStartToo)
{
    struct tagCase {
        const char* why;
        bool loaderTextAfter;
        size_t records;
    };
    const tagCase kCases[] = {
        {"backup boot sector", false, 2},
        {"primary boot sector whose loader follows", true, 1},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        tagSectors sectors{NtfsSector(512, 1000000), 1002048};
        // Two sectors: the boot sector and the one after it.
        sectors.bytes.resize(1024, 0);
        if (c.loaderTextAfter) {
            // Bytes that the case calls loader text, copied from byte 2 of the sector after the
            // boot sector; with them the sector is taken as a primary.
            const uint8_t text[] = {0x42, 0x00, 0x4F, 0x00, 0x4F, 0x00, 0x54, 0x00};
            std::copy(std::begin(text), std::end(text), sectors.bytes.begin() + 512 + 2);
        }
        int status = 0;
        CDRRefPtr<IDRFileParser> parser = ParseBootAt(sectors, 1002048, status);
        EXPECT_EQ(status, PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE);
        IDRFileNode* node = NodeOf(*parser);
        EXPECT_EQ(node->GetNodeIndex(), 1002048u);
        // In both cases the parent index is 1002048 - 1000000 = 2048.
        EXPECT_EQ(node->GetNodeParentIndex(), 2048u);
        // The record count is read from whether a record exists at index 1.
        ASSERT_EQ(NodeRecord(*node, 1) ? 2u : 1u, c.records);
        EXPECT_EQ(RootStartSector(*NodeRecord(*node, 0)), 1002048u);
        if (c.records == 2) {
            // The second record names the volume start, 2048, but keeps the backup sector,
            // 1002048, as its position.
            EXPECT_EQ(RootStartSector(*NodeRecord(*node, 1)), 2048u);
            EXPECT_EQ(NodeRecord(*node, 1)->GetFilePosition(), 1002048u);
        }
        EXPECT_FALSE(NodeRecord(*node, 2));
    }
}

TEST(CDRFileParserBootTest, CopyOfThePrecedingSectorIsRejected)
{
    tagSectors sectors{NtfsSector(512, 100000), 0};
    const std::vector<uint8_t> copy = sectors.bytes;
    // Appends an exact copy, so device sector 1 repeats sector 0 byte for byte.
    sectors.bytes.insert(sectors.bytes.end(), copy.begin(), copy.end());
    sectors.bytes.resize(2048, 0);
    int status = 0;
    ParseBootAt(sectors, 0, status);
    // At sector 1 the boot sector matches the sector just before it and is rejected.
    EXPECT_EQ(status, PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE) << "the first sector of a window is not compared";
    ParseBootAt(sectors, 1, status);
    EXPECT_EQ(status, PARSER_STAT_RUNNING | PARSER_STAT_END);
}

// The volume must fit in the device from the sector on, once the device's
// size is known; an offset past the device's end leaves no room at all
// (the subtraction must not wrap round to a huge remainder).
TEST(CDRFileParserBootTest, VolumeMustFitTheKnownDevice)
{
    struct tagCase {
        const char* why;
        unsigned long long bootSector;
        uint64_t totalSectors;
        int expected;
    };
    // The disk holds 10000 sectors. Sector 30000 lies past its end. A 9000-sector volume at sector
    // 9000 would run past the end, but read as a backup it ends a volume that starts at 9000 -
    // 9000 = 0.
    const tagCase kCases[] = {
        {"fits", 0, 9000, PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE},
        {"larger than the device", 0, 20000, PARSER_STAT_RUNNING | PARSER_STAT_END},
        {"beyond the device's end", 30000, 9000, PARSER_STAT_RUNNING | PARSER_STAT_END},
        {"backup boot sector at the device's end", 9000, 9000, PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE},
    };
    // A zero-filled raw disk of 10000 sectors; passing it to GetNextOffsetNeedBufferSize lets the
    // parser learn the device size.
    CDRRefPtr<IDRFileSystem> disk = MakeRawDisk(std::vector<uint8_t>(10000 * 512, 0));
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        const unsigned long long offset = c.bootSector * 512;
        CDRRefPtr<IDRFileParser> parser = CreateAt(CreateFileParserBoot, offset, "ntfs");
        tagSectors sectors{NtfsSector(512, c.totalSectors), c.bootSector};
        // One sector only: the parser waits for the next and plans its read.
        EXPECT_EQ(RateAndParse(*parser, *MakeWindow(sectors.bytes, c.bootSector, 512), offset),
                  PARSER_STAT_RUNNING | PARSER_STAT_NEED_DATA);
        unsigned long long next = 0, end = 0, unit = 0;
        ASSERT_TRUE(parser->GetNextOffsetNeedBufferSize(disk.Get(), next, end, unit, 0));
        // The planned read starts at the boot sector's own offset.
        EXPECT_EQ(next, offset);
        // Adds a zero second sector so that parsing can reach its end.
        sectors.bytes.resize(1024, 0);
        parser->UpdateParserBuffer(MakeWindow(sectors.bytes, c.bootSector, 512).Get(), 0);
        EXPECT_EQ(parser->StartParse(), c.expected);
        if (c.expected & PARSER_STAT_COMPLETE) {
            IDRFileNode* node = NodeOf(*parser);
            EXPECT_EQ(RootStartSector(*NodeRecord(*node, 0)), 0u) << "the volume starts at the disk's start";
            EXPECT_FALSE(NodeRecord(*node, 1));
        }
    }
}

// The parameter is the number of bytes per sector.
class CNtfsImageScan : public ::testing::TestWithParam<unsigned> {};

// mkntfs volumes at sector 2048 of a larger disk: the primary boot sector
// names the volume's start, the backup boot sector at the volume's end names
// both, and the MFT records found on the way are named and linked.
TEST_P(CNtfsImageScan, FindsBootSectorsAndRecords)
{
    const unsigned sectorBytes = GetParam();
    CTestFolder folder;
    // At least 8193 sectors, the least volume the scan takes.
    const uint64_t volumeBytes = 8704ull * sectorBytes;
    // The test stops if no image path comes back.
    const std::string image = MakeNtfsImageWithHello(folder.Path(), volumeBytes, sectorBytes);
    ASSERT_FALSE(image.empty());
    const uint64_t volumeOffset = kVolumeSector * sectorBytes;
    const std::vector<uint8_t> boot = ReadFileBytes(image, 0, 512);
    // Total sectors from the 64-bit little-endian field at byte 40, or 0 when fewer than 48 bytes
    // were read.
    const uint64_t totalSectors = ByteSpan(boot).size >= 48 ? ReadLe64(ByteSpan(boot), 40) : 0;

    // The boot parser is registered under type "ntfs" with "NTFS" and the MFT-record parser under
    // "mft" with "FILE"; the scan runs both over the disk.
    CDRRefPtr<CDRFileParserMgr> registry = MakeStructureRegistry({
        {"ntfs", CreateFileParserBoot, "NTFS", 3},
        {"mft", CreateFileParserMftRecord, "FILE", 0},
    });
    CDRRefPtr<IDRFileSystem> disk =
        MakeRawDisk(PlaceVolume(image, volumeOffset, volumeOffset + volumeBytes + 8 * sectorBytes), sectorBytes);
    CParserScanDriver driver(*registry, *disk);
    driver.Scan();

    const std::vector<IDRFileParser*> boots = CompleteOfType(driver.Structures(), "ntfs");
    // Exactly two completed boot sectors: the primary first, then the backup.
    ASSERT_EQ(boots.size(), 2u);
    IDRFileNode* primary = NodeOf(*boots[0]);
    IDRFileNode* backup = NodeOf(*boots[1]);
    EXPECT_EQ(primary->GetNodePosition(), volumeOffset);
    EXPECT_FALSE(NodeRecord(*primary, 1));
    EXPECT_EQ(RootStartSector(*NodeRecord(*primary, 0)), kVolumeSector);
    EXPECT_EQ(NodeRecord(*primary, 0)->GetFileSize(), totalSectors * sectorBytes);
    // The backup sits right after the volume's last sector, at 2048 + totalSectors.
    EXPECT_EQ(backup->GetNodeIndex(), kVolumeSector + totalSectors);
    EXPECT_EQ(backup->GetNodeParentIndex(), kVolumeSector);
    // The scan knows the device by then: no volume begins at the backup
    // sector (it would run past the disk), the one it ends is named.
    ASSERT_TRUE(NodeRecord(*backup, 0));
    EXPECT_EQ(RootStartSector(*NodeRecord(*backup, 0)), kVolumeSector);
    EXPECT_FALSE(NodeRecord(*backup, 1));
}

INSTANTIATE_TEST_SUITE_P(SectorSizes, CNtfsImageScan, ::testing::Values(512u, 4096u));

}  // namespace
}  // namespace NORV
