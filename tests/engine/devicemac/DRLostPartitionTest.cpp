/*
 * Checks the boot-sector validators that the lost-partition search uses for FAT32, NTFS and exFAT,
 * the test that relates a candidate find to a known one, and the copying of ids between partition
 * stores. Good boot sectors come from the BootSectors builders with fixed shapes, and each damage
 * case changes one byte of a good sector and expects the validator to refuse it. When a validator
 * runs in search mode it writes the boot sector's count into the entry. The relation test takes
 * two LOST_PARTITION_PARA values that ParaOf builds from the same sectors.
 */
#include "devicemac/DRLostPartition.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BootSectors.h"
#include "Common/CDRInformation.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "PutBytes.h"

namespace NORV {
namespace {

constexpr unsigned kBps = 512;

// The volumes of these tests: FAT32 of 81920 sectors, NTFS of 32767,
// exFAT of 32768 with 1000 clusters.
std::vector<uint8_t> Fat32Sector()
{
    // 81920 total sectors with 80 sectors per FAT; the size check expects 81920 back.
    tagFat32BootShape shape;
    shape.totalSectors = 81920;
    shape.sectorsPerFat = 80;
    return MakeFat32Boot(shape);
}

std::vector<uint8_t> NtfsSector() { return MakeNtfsBoot(); }

std::vector<uint8_t> ExfatSector()
{
    // Partition offset 0, 32768 sectors, a FAT of 8 sectors, 1000 clusters and the root at cluster
    // 4; several damage cases push one of these fields out of range.
    tagExfatBootShape shape;
    shape.partitionOffset = 0;
    shape.volumeLength = 32768;
    shape.fatLength = 8;
    shape.clusterCount = 1000;
    shape.rootCluster = 4;
    return MakeExfatBoot(shape);
}

TEST(LostPartitionBoot, ValidBootSectorsPassAndGiveTheirSizes)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> sector;
        uint8_t type;
        uint64_t count;
    };
    const Case kCases[] = {
        {"FAT32", Fat32Sector(), kPartitionTypeFat32, 81920},
        {"NTFS", NtfsSector(), kPartitionTypeNtfs, 32767},
        {"exFAT", ExfatSector(), kPartitionTypeExfat, 32768},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // The entry's last field is its sector count, which starts at 0 so that only a passing
        // check can make it equal the expected count.
        tagDISK_PARTITION_TABLE_EX entry{0, c.type, 2048, 0};
        tagFAT32_BPB fat{};
        tagNTFS_BPB ntfs{};
        tagExFat_BPB exfat{};
        bool passed = false;
        const unsigned char* bytes = c.sector.data();
        // The final true runs the checks as the search does, where the count is taken from the
        // boot sector rather than checked against the entry.
        if (c.type == kPartitionTypeFat32) passed = GetFat32BootSector(nullptr, entry, fat, kBps, bytes, true);
        if (c.type == kPartitionTypeNtfs) passed = GetNtfsBootSector(nullptr, entry, ntfs, kBps, bytes, true);
        if (c.type == kPartitionTypeExfat) passed = GetExFatBootSector(nullptr, entry, exfat, kBps, bytes, true);
        EXPECT_TRUE(passed);
        EXPECT_EQ(entry.sectorCount, c.count);
    }
    tagDISK_PARTITION_TABLE_EX entry{0, kPartitionTypeFat32, 2048, 0};
    tagFAT32_BPB fat{};
    ASSERT_TRUE(GetFat32BootSector(nullptr, entry, fat, kBps, Fat32Sector().data(), true));
    // The BPB copy begins at boot byte 11, so bytes[0] is the low byte of 512, which is 0, and
    // bytes[2] is byte 13, the sectors per cluster, which the builder set to 8.
    EXPECT_EQ(fat.bytes[0], kBps & 0xFF) << "the copy starts at byte 11";
    EXPECT_EQ(fat.bytes[2], 8);
}

struct tagDamage {
    const char* why;
    size_t offset;
    uint8_t value;
};

TEST(LostPartitionBoot, DamagedFat32BootSectorsFail)
{
    // clang-format off
    const tagDamage kCases[] = {
        {"no signature", 511, 0},        {"no FAT32 text", 84, 'X'},     {"other sector size", 12, 4},
        {"no FAT", 16, 0},               {"three FATs", 16, 3},          {"no extended signature", 66, 0x28},
        {"no NOP in the jump", 2, 0},    {"16-bit sector count", 25, 1}, {"16-bit FAT size", 27, 1},
        {"reserved bytes used", 57, 1},
    };
    // clang-format on
    for (const tagDamage& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> s = Fat32Sector();
        // One byte is written over a fresh good sector in each case, so that change alone can make
        // the check fail.
        s[c.offset] = c.value;
        tagDISK_PARTITION_TABLE_EX entry{0, kPartitionTypeFat32, 0, 0};
        tagFAT32_BPB bpb{};
        EXPECT_FALSE(GetFat32BootSector(nullptr, entry, bpb, kBps, s.data(), true));
    }
    // Outside a search the volume must fit the entry it claims to fill.
    tagDISK_PARTITION_TABLE_EX entry{0, kPartitionTypeFat32, 0, 81919};
    tagFAT32_BPB bpb{};
    // With search mode off, an entry one sector short of the 81920 the boot sector gives is
    // refused, and one that matches passes.
    EXPECT_FALSE(GetFat32BootSector(nullptr, entry, bpb, kBps, Fat32Sector().data(), false));
    entry.sectorCount = 81920;
    EXPECT_TRUE(GetFat32BootSector(nullptr, entry, bpb, kBps, Fat32Sector().data(), false));
    EXPECT_EQ(entry.sectorCount, 81920u) << "left as it was";
}

TEST(LostPartitionBoot, DamagedNtfsBootSectorsFail)
{
    const tagDamage kCases[] = {
        {"no signature", 510, 0},
        {"other sector size", 12, 8},
        {"no NOP in the jump", 2, 0},
        {"no cluster marker", 36, 0},
    };
    for (const tagDamage& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> s = NtfsSector();
        s[c.offset] = c.value;
        tagDISK_PARTITION_TABLE_EX entry{0, kPartitionTypeNtfs, 0, 0};
        tagNTFS_BPB bpb{};
        EXPECT_FALSE(GetNtfsBootSector(nullptr, entry, bpb, kBps, s.data(), true));
    }
}

TEST(LostPartitionBoot, DamagedExfatBootSectorsFail)
{
    // With 512-byte sectors, shift 17 at byte 109 gives clusters of 2^26 bytes (64 MiB); 0x10 at
    // byte 97 makes the root cluster 0x1004 = 4100, past the 1000 clusters; 0x10 at byte 94 makes
    // the cluster count 0x1003E8.
    const tagDamage kCases[] = {
        {"no signature", 510, 0},
        {"sector shift disagrees with the device", 108, 12},
        {"cluster above 32 MiB", 109, 17},
        {"no EXFAT name", 4, 'Y'},
        {"jump byte", 1, 0x52},
        {"root cluster beyond the clusters", 97, 0x10},
        {"clusters beyond the volume", 94, 0x10},
        {"heap inside the FAT", 89, 0x07},  // 0x0700 < 2048 + 8
    };
    for (const tagDamage& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> s = ExfatSector();
        s[c.offset] = c.value;
        tagDISK_PARTITION_TABLE_EX entry{0, kPartitionTypeExfat, 0, 0};
        tagExFat_BPB bpb{};
        EXPECT_FALSE(GetExFatBootSector(nullptr, entry, bpb, kBps, s.data(), true));
    }
    std::vector<uint8_t> huge = ExfatSector();
    // Byte 72 holds the 64-bit volume length; 2^48 sectors must be refused even though every other
    // field is good.
    PutLe64(huge, 72, 1ULL << 48);
    tagDISK_PARTITION_TABLE_EX entry{0, kPartitionTypeExfat, 0, 0};
    tagExFat_BPB bpb{};
    EXPECT_FALSE(GetExFatBootSector(nullptr, entry, bpb, kBps, huge.data(), true)) << "volume of 2^48 sectors";
}

// Builds one side of a relation check: it copies kBootCopyBytes from the type's copy offset and
// sets the count of the volume the built sector describes, which is 81920, 32767 or 32768.
LOST_PARTITION_PARA ParaOf(const std::vector<uint8_t>& sector, uint8_t type, uint64_t start)
{
    LOST_PARTITION_PARA para{};
    para.entry.type = type;
    para.entry.startSector = start;
    const size_t from = type == kPartitionTypeExfat ? kExfatCopyOffset : kFatNtfsCopyOffset;
    std::memcpy(para.boot, sector.data() + from, kBootCopyBytes);
    para.entry.sectorCount = type == kPartitionTypeFat32 ? 81920 : type == kPartitionTypeNtfs ? 32767 : 32768;
    return para;
}

TEST(LostPartitionRelation, TellsSameVolumeBackupAndStrangers)
{
    struct Case {
        const char* why;
        uint8_t type;
        uint64_t candidateStart;
        size_t damagedOffset;  // 0: none
        uint8_t knownType;
        unsigned long long tolerance;
        uint64_t countDelta;
        // Going by the cases, 2 means the same volume or its backup, 3 an equal volume somewhere
        // else, 1 the same start with differing values, and -1 differing values somewhere else or
        // a type that is not known.
        int expected;
    };
    const Case kCases[] = {
        {"same FAT32", kPartitionTypeFat32, 2048, 0, kPartitionTypeFat32, 0, 0, 2},
        {"FAT32 backup six sectors on", kPartitionTypeFat32, 2054, 0, kPartitionTypeFat32, 0, 0, 2},
        {"FAT32 elsewhere", kPartitionTypeFat32, 9000, 0, kPartitionTypeFat32, 0, 0, 3},
        {"FAT32 at the place, other FAT size", kPartitionTypeFat32, 2048, 36, kPartitionTypeFat32, 0, 0, 1},
        {"FAT32 elsewhere, other values", kPartitionTypeFat32, 9000, 36, kPartitionTypeFat32, 0, 0, -1},
        {"LBA FAT32 counts as FAT32", kPartitionTypeFat32, 2048, 0, 0x0C, 0, 0, 2},
        {"exFAT backup twelve on", kPartitionTypeExfat, 2060, 0, kPartitionTypeExfat, 0, 0, 2},
        {"NTFS backup at the end", kPartitionTypeNtfs, 2048 + 32767, 0, kPartitionTypeNtfs, 0, 0, 2},
        {"NTFS other MFT mirror, exact", kPartitionTypeNtfs, 2048, 56, kPartitionTypeNtfs, 0, 0, 1},
        {"NTFS other MFT mirror, tolerant", kPartitionTypeNtfs, 2048, 56, kPartitionTypeNtfs, 300, 0, 2},
        {"NTFS size within tolerance", kPartitionTypeNtfs, 2048, 0, kPartitionTypeNtfs, 300, 200, 2},
        {"sizes too far apart", kPartitionTypeNtfs, 2048, 0, kPartitionTypeNtfs, 100, 200, -1},
        {"types differ at the place", kPartitionTypeNtfs, 2048, 0, kPartitionTypeFat32, 0, 0, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        const auto boot = [&](uint8_t type) {
            return type == kPartitionTypeExfat  ? ExfatSector()
                   : type == kPartitionTypeNtfs ? NtfsSector()
                                                : Fat32Sector();
        };
        // The 0x0C case is built from a FAT32 sector, and only its entry type is then set to 0x0C.
        const uint8_t knownKind = c.knownType == 0x0C ? static_cast<uint8_t>(kPartitionTypeFat32) : c.knownType;
        LOST_PARTITION_PARA known = ParaOf(boot(knownKind), knownKind, 2048);
        known.entry.type = c.knownType;
        // The known count is set to the candidate type's count, so the two sizes differ only by
        // countDelta.
        known.entry.sectorCount = ParaOf(boot(c.type), c.type, 0).entry.sectorCount;
        std::vector<uint8_t> sector = boot(c.type);
        // XOR with 0x5A changes the byte whatever it held: a byte of the FAT size at 36, or of the
        // NTFS MFT mirror at 56.
        if (c.damagedOffset) sector[c.damagedOffset] ^= 0x5A;
        LOST_PARTITION_PARA candidate = ParaOf(sector, c.type, c.candidateStart);
        candidate.entry.sectorCount += c.countDelta;
        // A 200-sector difference passes with a tolerance of 300 and fails with one of 100.
        EXPECT_EQ(CheckFindPartitionPub(known, candidate, c.tolerance), c.expected);
    }
    LOST_PARTITION_PARA other = ParaOf(Fat32Sector(), kPartitionTypeFat32, 2048);
    other.entry.type = 0x83;
    EXPECT_EQ(CheckFindPartitionPub(other, other, 0), -1) << "a type the search does not know";
}

TEST(LostPartitionCopy, CopiesTheIdsAFoundPartitionKeeps)
{
    CDRInformation source;
    source.AddNode(kPartitionInfoVolumeName, std::string("Lost"));
    source.AddNode(kPartitionInfoStartSector, 2048LL);
    source.AddNode(kPartitionInfoFileSystemType, 12LL);
    // -1 is stored so the test can show that such a value is not carried over.
    source.AddNode(kPartitionInfoFreeSpaceBytes, -1LL);
    const unsigned char guid[16] = {1, 2, 3};
    source.AddNode(kPartitionInfoVolumeGuid, guid, sizeof(guid));

    CDRInformation target;
    CopyPartitionInfo(&target, &source);
    int length = 0;
    const char* name = target.ReadInfoByType(kPartitionInfoVolumeName, length);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name, static_cast<size_t>(length)), "Lost");
    long long value = 0;
    EXPECT_EQ(target.ReadInfoByType(kPartitionInfoStartSector, kBasicInfoInt64, &value, sizeof(value)), 0);
    EXPECT_EQ(value, 2048);
    value = 0;
    EXPECT_NE(target.ReadInfoByType(kPartitionInfoFreeSpaceBytes, kBasicInfoInt64, &value, sizeof(value)), 0)
        << "a stored -1 is not copied";
    unsigned char copied[16] = {};
    EXPECT_EQ(target.ReadInfoByType(kPartitionInfoVolumeGuid, kBasicInfoBlob, copied, sizeof(copied)), 0);
    EXPECT_EQ(std::memcmp(copied, guid, sizeof(guid)), 0);
    // The buffer is filled with 9 first, so reading back a zero shows that the copy wrote the
    // media GUID.
    unsigned char zeros[16] = {9};
    EXPECT_EQ(target.ReadInfoByType(kPartitionInfoMediaGuid, kBasicInfoBlob, zeros, sizeof(zeros)), 0)
        << "identifiers the source lacks are written as zeros";
    EXPECT_EQ(zeros[0], 0);

    // A null store on either side must be tolerated; these calls only have to return.
    CopyPartitionInfo(nullptr, &source);
    CopyPartitionInfo(&target, nullptr);
}

}  // namespace
}  // namespace NORV
