// Where a FAT32 volume's tables lie, found or confirmed from carved table
// blocks, and whether the tables' length fits the volume; over volumes built
// from hand-made boot sectors.
#include "Scaner/CDRFat32FatLocator.h"

#include <gtest/gtest.h>

#include <vector>

#include "BootSectors.h"
#include "ByteSpan.h"
#include "Common/CDRRefPtr.h"
#include "FileSystem/CDRFileSystemFat32.h"
#include "MemoryDevice.h"

namespace NORV {
namespace {

// The first table starts at sector 32.
constexpr uint32_t kReserved = 32;

// Table length a volume of `sectors` 512-byte clusters needs: 4 bytes a cluster and 8.
uint32_t NeededFatSectors(uint32_t sectors) { return static_cast<uint32_t>((uint64_t(sectors) * 4 + 8 + 511) / 512); }

struct tagVolume {
    CDRRefPtr<IDRDevice> device;
    CDRRefPtr<IDRFileSystem> fs;
};

// A FAT32 volume at sector 0: 512-byte sectors and clusters, two tables.
tagVolume MakeVolume(uint32_t totalSectors, uint32_t sectorsPerFat)
{
    tagFat32BootShape shape;
    shape.sectorsPerCluster = 1;
    shape.reservedSectors = kReserved;
    shape.totalSectors = totalSectors;
    shape.sectorsPerFat = sectorsPerFat;
    std::vector<uint8_t> boot = MakeFat32Boot(shape);
    tagVolume volume;
    volume.device = MakeMemoryDevice(boot);
    volume.fs = CDRRefPtr<IDRFileSystem>::Adopt(CreateFileSystemFat32(kFileSystemFat32, volume.device.Get(), nullptr, 0,
                                                                      totalSectors, 0, boot.data(),
                                                                      static_cast<int>(boot.size())));
    return volume;
}

// Gives a needed table length of 3126 sectors.
constexpr uint32_t kTotal = 400000;

struct tagLengthCase {
    const char* why;
    uint32_t sectorsPerFat;
    int result;
    int state;
};

// The length fits up to 65535 sectors over the need. 65536 over, or any length short of the need,
// misfits and returns 4.
const tagLengthCase kLengthCases[] = {
    {"exactly the length the volume needs", NeededFatSectors(kTotal), 0, kFat32FatFits},
    {"65535 sectors more than needed", NeededFatSectors(kTotal) + 65535, 0, kFat32FatFits},
    {"65536 sectors more than needed", NeededFatSectors(kTotal) + 65536, 4, kFat32FatMisfits},
    {"one sector short", NeededFatSectors(kTotal) - 1, 4, kFat32FatMisfits},
};

TEST(CDRFat32FatLocatorTest, TheTableLengthMustFitTheVolume)
{
    for (const tagLengthCase& c : kLengthCases) {
        SCOPED_TRACE(c.why);
        tagVolume volume = MakeVolume(kTotal, c.sectorsPerFat);
        ASSERT_TRUE(volume.fs);
        CDRFat32FatLocator fats(volume.fs.Get(), 512);
        EXPECT_EQ(fats.CheckConfirmFat(), 1) << "nothing placed: nothing to check";
        fats.Prepare();
        EXPECT_EQ(fats.FatStartSector(), kReserved);
        EXPECT_EQ(fats.Fat2StartSector(), kReserved + c.sectorsPerFat);
        // A 512-byte sector holds 128 four-byte entries.
        EXPECT_EQ(fats.FatEntryCount(), uint64_t(c.sectorsPerFat) * 128);
        EXPECT_EQ(fats.CheckConfirmFat(), c.result);
        EXPECT_EQ(fats.ConfirmState(), c.state);
        // A fit settles the check, so it returns 1 from then on. A misfit returns 4 again.
        EXPECT_EQ(fats.CheckConfirmFat(), c.state == kFat32FatFits ? 1 : c.result) << "a fit is settled";
    }
}

TEST(CDRFat32FatLocatorTest, TrustedParametersAreNotChecked)
{
    // One sector short would misfit, but after Trust the check returns 1.
    tagVolume volume = MakeVolume(kTotal, NeededFatSectors(kTotal) - 1);
    CDRFat32FatLocator fats(volume.fs.Get(), 512);
    fats.Prepare();
    fats.Trust();
    EXPECT_EQ(fats.CheckConfirmFat(), 1);
}

// A volume with tables long enough that the second starts 65536 sectors or more past the boot sector.
constexpr uint32_t kBigTotal = 8900000;
// The need for 8900000 sectors is 69532 sectors, so 70000 fits. The second table then starts at
// sector 70032, past 65535.
constexpr uint32_t kBigFat = 70000;

struct tagBlockCase {
    const char* why;
    uint32_t totalSectors;
    uint32_t sectorsPerFat;
    bool placed;  // Prepare ran: both tables are known
    uint64_t blockSector;
    uint64_t parserFatSectors;
    int result;
    int state;
    uint64_t fatStart;  // afterwards
    uint32_t sectorsPerFatAfter;
};

// 3126 sectors for kTotal. A block at sector 3158, where the second table starts, leaves 3126
// sectors before the data area at 6284. Split between two tables, that gives 1563 each, far short
// of 3126.
const uint32_t kFat = NeededFatSectors(kTotal);

// clang-format off
const tagBlockCase kBlockCases[] = {
    {"a block where the boot sector puts the first table, as long as the parser measured, confirms it", kTotal,
     kFat, false, kReserved, kFat, 1, kFat32FatConfirmed, kReserved, kFat},
    {"the same block with another measured length only fits", kTotal, kFat, false, kReserved, kFat - 5, 0,
     kFat32FatFits, kReserved, kFat},
    {"a block when both tables are placed tells nothing", kTotal, kFat, true, kReserved, kFat, -1,
     kFat32FatUntested, kReserved, kFat},
    {"a block at the boot sector is refused", kTotal, kFat, false, 0, kFat, -1, kFat32FatUntested,
     CDRFat32FatLocator::kUnknown, kFat},
    {"a block in the data area is refused", kTotal, kFat, false, kReserved + 2 * kFat, kFat, -1, kFat32FatUntested,
     CDRFat32FatLocator::kUnknown, kFat},
    {"a block where the second table starts is taken for the first, and its halves misfit", kTotal, kFat, false,
     kReserved + kFat, kFat, 4, kFat32FatMisfits, kReserved + kFat, kFat / 2},
    {"a block far from the boot sector is the second table of the boot sector's layout", kBigTotal, kBigFat, false,
     kReserved + kBigFat, kBigFat, 0, kFat32FatFits, CDRFat32FatLocator::kUnknown, kBigFat},
};
// clang-format on

TEST(CDRFat32FatLocatorTest, CarvedTableBlocksPlaceTheTables)
{
    for (const tagBlockCase& c : kBlockCases) {
        SCOPED_TRACE(c.why);
        tagVolume volume = MakeVolume(c.totalSectors, c.sectorsPerFat);
        ASSERT_TRUE(volume.fs);
        CDRFat32FatLocator fats(volume.fs.Get(), 512);
        if (c.placed) fats.Prepare();
        // The block's place is given in bytes, and the parser's measured table length in sectors.
        EXPECT_EQ(fats.TakeFatBlock(c.blockSector * 512, c.parserFatSectors), c.result);
        EXPECT_EQ(fats.ConfirmState(), c.state);
        // With both tables placed, the start is already known, so it is checked only when the
        // block had to place it.
        if (!c.placed) {
            EXPECT_EQ(fats.FatStartSector(), c.fatStart);
        }
        EXPECT_EQ(fats.SectorsPerFat(), c.sectorsPerFatAfter);
    }
}

TEST(CDRFat32FatLocatorTest, ARewrittenLayoutReachesTheFileSystem)
{
    tagVolume volume = MakeVolume(kTotal, kFat);
    CDRFat32FatLocator fats(volume.fs.Get(), 512);
    // 4 is the misfit result: the block is taken for the first table at sector 3158.
    ASSERT_EQ(fats.TakeFatBlock(uint64_t(kReserved + kFat) * 512, kFat), 4);
    // The block is taken for the first of two tables that split the distance to the data area.
    std::vector<uint8_t> bpb(80, 0);
    // The BPB copy starts 11 bytes into the boot sector. The reserved count at boot offset 14 is
    // read at 3, and the sectors per table at boot offset 36 are read at 25.
    volume.fs->GetBpb(bpb.data(), static_cast<int>(bpb.size()));
    EXPECT_EQ(ReadLe16(ByteSpan(bpb), 3), kReserved + kFat);
    EXPECT_EQ(ReadLe32(ByteSpan(bpb), 25), kFat / 2);
    // 3158 + 2 × 1563 = 6284, which equals 32 + 2 × 3126, the data start before the rewrite.
    EXPECT_EQ(volume.fs->GetSectorOfFirstCluser(2), kReserved + 2 * kFat) << "the data area stays where it was";
}

}  // namespace
}  // namespace NORV
