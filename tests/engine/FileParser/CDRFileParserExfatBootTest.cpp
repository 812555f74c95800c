/*
 * Tests the exFAT boot sector parser and IsExfatBootSector against sectors built by MakeExfatBoot.
 * The rating cases change one field at a time. The parsing cases place sectors in a window and
 * read back the node's index and parent and the volume records it names. A boot sector at sector
 * 12 or later names two volumes, one starting at its own sector and one 12 sectors earlier. The
 * final test finds the main and backup sectors and the FAT of a formatted volume.
 */
#include "FileParser/CDRFileParserExfatBoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "BootSectors.h"
#include "ByteSpan.h"
#include "CParserScanDriver.h"
#include "DiskImageTools.h"
#include "FileParser/CDRFileParserExfatFat.h"
#include "PutBytes.h"
#include "StructureScan.h"

namespace NORV {
namespace {

constexpr int kParsed = PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE;
// A rejected sector is still parsed, but it ends with END instead of COMPLETE.
constexpr int kRejected = PARSER_STAT_RUNNING | PARSER_STAT_END;

// 512-byte sectors, 4 KiB clusters, a 512 MiB volume.
std::vector<uint8_t> ExfatSector(uint8_t sectorShift = 9)
{
    tagExfatBootShape shape;
    shape.sectorShift = sectorShift;
    shape.partitionOffset = 0;
    // 0x100000 sectors of 512 bytes make 512 MiB. The heap at sector 2048 comes after the FAT,
    // which ends at 128 + 1024 = 1152.
    shape.volumeLength = 0x100000;
    shape.fatOffset = 128;
    shape.fatLength = 1024;
    shape.heapOffset = 2048;
    shape.clusterCount = 100000;
    shape.rootCluster = 4;
    return MakeExfatBoot(shape);
}

CDRRefPtr<IDRFileParser> BootAt(unsigned long long offset)
{
    return CreateAt(CreateFileParserExfatBoot, offset, "ExFAT");
}

TEST(CDRFileParserExfatBootTest, RatesBootSectors)
{
    struct tagCase {
        const char* why;
        size_t offset;
        uint32_t value;
        int width;
        int rating;
    };
    // The rewritten offsets are 108 for the sector shift, 109 for the cluster shift, 88 for the
    // heap start, 92 for the cluster count and 96 for the root cluster.
    const tagCase kCases[] = {
        {"a boot sector", 0, 0xEB, 1, 4},
        {"no 55 AA", 511, 0, 1, 0},
        {"jump EB 58", 1, 0x58, 1, 0},
        {"a FAT name", 3, 'F', 1, 0},
        {"256-byte sectors", 108, 8, 1, 0},
        {"sector shift 32", 108, 32, 1, 0},
        {"64 MiB clusters", 109, 17, 1, 0},
        {"32 MiB clusters, 15 of them", 109, 16, 1, 4},
        {"root cluster equal to the count", 96, 100000, 4, 0},
        {"heap one sector inside the FAT", 88, 128 + 1024 - 1, 4, 0},
        {"heap right after the FAT", 88, 128 + 1024, 4, 4},
        {"more clusters than the volume holds", 92, 0x20000, 4, 0},
        {"no clusters", 92, 0, 4, 0},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> boot = ExfatSector();
        if (c.width == 1)
            boot[c.offset] = static_cast<uint8_t>(c.value);
        else
            PutLe32(boot, c.offset, c.value);
        // 32 MiB clusters need a smaller count: 15 clusters of 65536 sectors end at 2048 + 983040
        // = 985088, inside the volume, with the root at cluster 2.
        if (c.offset == 109 && c.value == 16) {
            PutLe32(boot, 92, 15);
            PutLe32(boot, 96, 2);
        }
        long long size = 0;
        EXPECT_EQ(BootAt(0)->CheckFileFormat(boot.data(), 512, size, 0), c.rating);
        // The free function accepts exactly the sectors that the parser rates 4.
        EXPECT_EQ(IsExfatBootSector(boot.data(), 512), c.rating == 4);
    }
}

TEST(CDRFileParserExfatBootTest, LargeSectorsAreTestedWhenTheirEndIsInView)
{
    // A shift of 12 gives 4096-byte sectors, so the 55 AA signature moves from 510 to 4094.
    std::vector<uint8_t> boot = ExfatSector(12);
    boot[510] = 0;
    boot[4094] = 0x55;
    boot[4095] = 0xAA;
    long long size = 0;
    // With only 512 bytes in view the signature at 4094 cannot be seen, and the rating is 3 rather
    // than 4.
    EXPECT_EQ(BootAt(0)->CheckFileFormat(boot.data(), 512, size, 0), 3);
    EXPECT_EQ(BootAt(0)->CheckFileFormat(boot.data(), 4096, size, 0), 4);
    boot[4095] = 0;
    EXPECT_EQ(BootAt(0)->CheckFileFormat(boot.data(), 4096, size, 0), 0);

    boot[4095] = 0xAA;
    std::vector<uint8_t> bytes = boot;
    bytes.resize(8192, 0);
    EXPECT_EQ(RateAndParse(*BootAt(0), *MakeWindow(bytes, 0, 512), 0), kRejected)
        << "a 4096-byte boot sector on a device of 512-byte sectors";
}

TEST(CDRFileParserExfatBootTest, BootSectorFromSectorTwelveOnNamesTwoVolumes)
{
    struct tagCase {
        const char* why;
        unsigned long long sector;
        size_t records;
        unsigned long long index;
        unsigned long long parent;
    };
    // From sector 12 on, the node index is the sector minus 12, for example 100 - 12 = 88, and the
    // parent is the same. Below sector 12 the index is the sector itself and there is no parent.
    const tagCase kCases[] = {
        {"at sector 11", 11, 1, 11, CDRFileNode::kNoIndex},
        {"at sector 12, a backup of a volume at 0", 12, 2, 0, 0},
        {"at sector 100", 100, 2, 88, 88},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bytes = ExfatSector();
        bytes.resize(4096, 0);
        const unsigned long long offset = c.sector * 512;
        CDRRefPtr<IDRFileParser> parser = BootAt(offset);
        ASSERT_EQ(RateAndParse(*parser, *MakeWindow(bytes, c.sector, 512), offset), kParsed);
        IDRFileNode* node = NodeOf(*parser);
        EXPECT_EQ(node->GetNodeIndex(), c.index);
        EXPECT_EQ(node->GetNodeParentIndex(), c.parent);
        unsigned long long a = 0, b = 0;
        EXPECT_EQ(parser->GetConfirmOffset(a, b), offset);
        CDRRefPtr<IDRFileInfo> first = NodeRecord(*node, 0);
        ASSERT_TRUE(first);
        EXPECT_EQ(RecordName(*first), "Exfat");
        // 0x100000 sectors × 512 bytes = 512 MiB. The record's position is given in sectors, not
        // bytes.
        EXPECT_EQ(first->GetFileSize(), 512ull << 20);
        EXPECT_EQ(first->GetFilePosition(), c.sector);
        EXPECT_EQ(RootStartSector(*first), c.sector);
        EXPECT_EQ(first->GetCustomSize(), 142);
        ASSERT_EQ(NodeRecord(*node, 1) ? 2u : 1u, c.records);
        if (c.records == 2) {
            // The second record names a volume that starts 12 sectors before this one.
            EXPECT_EQ(RootStartSector(*NodeRecord(*node, 1)), c.sector - 12);
        }
    }
}

TEST(CDRFileParserExfatBootTest, CopyOfThePrecedingSectorIsRejected)
{
    std::vector<uint8_t> bytes = ExfatSector();
    const std::vector<uint8_t> copy = bytes;
    bytes.insert(bytes.end(), copy.begin(), copy.end());
    bytes.resize(8192, 0);
    // Both copies sit at sectors 100 and 101 in a window that starts at 100. The one at 51712 /
    // 512 = 101 repeats the sector before it and is rejected.
    EXPECT_EQ(RateAndParse(*BootAt(51200), *MakeWindow(bytes, 100, 512), 51200), kParsed);
    EXPECT_EQ(RateAndParse(*BootAt(51712), *MakeWindow(bytes, 100, 512), 51712), kRejected);
}

// A volume made by mkfs.exfat, labelled or not: the scan finds the main and
// the backup boot sector, both naming the volume's first sector, and the
// allocation table's start.
TEST(CDRFileParserExfatBootTest, FindsTheBootSectorsAndTableOfAFormattedVolume)
{
    for (const char* label : {"", "Photos"}) {
        SCOPED_TRACE(label);
        CTestFolder folder;
        const std::string image = folder.Path() + "/exfat.img";
        ASSERT_TRUE(MakeFileSystemImage(image, "exfat", 64ull << 20, label));
        const std::vector<uint8_t> boot = ReadFileBytes(image, 0, 512);
        // The FAT offset at byte 80 is counted in sectors.
        const uint64_t fatOffset = ReadLe32(ByteSpan(boot), 80);
        CDRRefPtr<CDRFileParserMgr> registry = MakeStructureRegistry({
            {"ExFAT", CreateFileParserExfatBoot, "EXFAT", 3},
            {"ExFATFAT", CreateFileParserExfatFat, std::string("\xF8\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8), 0},
        });
        const uint64_t volumeOffset = 2048ull * 512;
        CDRRefPtr<IDRFileSystem> disk = MakeRawDisk(PlaceVolume(image, volumeOffset, volumeOffset + (4 << 20)));
        CParserScanDriver driver(*registry, *disk);
        driver.Scan();

        std::vector<unsigned long long> starts;
        for (IDRFileParser* parser : CompleteOfType(driver.Structures(), "ExFAT")) {
            IDRFileNode* node = NodeOf(*parser);
            for (int i = 0; NodeRecord(*node, i); ++i) starts.push_back(RootStartSector(*NodeRecord(*node, i)));
        }
        std::sort(starts.begin(), starts.end());
        // The main boot sector also names the volume it would be the backup of.
        EXPECT_EQ(starts, (std::vector<unsigned long long>{2036, 2048, 2048, 2060}));
        const std::vector<IDRFileParser*> tables = CompleteOfType(driver.Structures(), "ExFATFAT");
        ASSERT_FALSE(tables.empty());
        // The FAT's position is the volume's byte offset plus its sector offset times 512.
        EXPECT_EQ(NodeOf(*tables[0])->GetNodePosition(), volumeOffset + fatOffset * 512);
    }
}

}  // namespace
}  // namespace NORV
