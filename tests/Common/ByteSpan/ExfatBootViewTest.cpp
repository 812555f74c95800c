/*
 * Checks the exFAT boot view. Both From and FromVolume read the same fields, the sector and
 * cluster shifts are kept in range, and CheckVolume reports the first rule the kept fields break.
 * FromVolume gives a view only when CheckVolume says Ok.
 */
#include "ExfatBootView.h"

#include <gtest/gtest.h>

#include <vector>

#include "BootSectors.h"
#include "PutBytes.h"

namespace ondisk {
namespace {

TEST(ExfatBootView, ReadsTheFields)
{
    const std::vector<uint8_t> boot = MakeExfatBoot();
    for (const std::optional<CExfatBootView>& view :
         {CExfatBootView::From(ByteSpan(boot)), CExfatBootView::FromVolume(ByteSpan(boot))}) {
        ASSERT_TRUE(view);
        EXPECT_EQ(view->PartitionOffsetSectors(), 2048u);
        EXPECT_EQ(view->VolumeLengthSectors(), 131072u);
        EXPECT_EQ(view->FatOffsetSectors(), 2048u);
        EXPECT_EQ(view->FatLengthSectors(), 128u);
        EXPECT_EQ(view->HeapOffsetSectors(), 4096u);
        EXPECT_EQ(view->ClusterCount(), 15872u);
        EXPECT_EQ(view->RootCluster(), 5u);
        EXPECT_EQ(view->SerialNumber(), 0x1234ABCDu);
        EXPECT_EQ(view->SectorShift(), 9);
        EXPECT_EQ(view->ClusterShift(), 3);
    }
}

TEST(ExfatBootView, ShiftsInTheFormatsRange)
{
    struct Case {
        const char* why;
        uint32_t sectorShift;
        uint32_t clusterShift;
        bool sector;
        bool cluster;
    };
    // Sector shifts 9 to 12 are accepted. The cluster shift is accepted while the sum of the two
    // shifts is at most 25: 12 + 13 = 25 passes, but 12 + 14 = 26 and 9 + 17 = 26 fail.
    const Case kCases[] = {
        {"256-byte sectors", 8, 0, false, true},
        {"512-byte sectors, 32 MiB clusters", 9, 16, true, true},
        {"512-byte sectors, 64 MiB clusters", 9, 17, true, false},
        {"4096-byte sectors, 32 MiB clusters", 12, 13, true, true},
        {"4096-byte sectors, 64 MiB clusters", 12, 14, true, false},
        {"8 KiB sectors: past the format's 4 KiB", 13, 0, false, true},
        {"32 KiB sectors", 15, 0, false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CExfatBootView::IsSectorShift(c.sectorShift), c.sector);
        EXPECT_EQ(CExfatBootView::IsClusterShift(c.sectorShift, c.clusterShift), c.cluster);
    }
}

// The engine's check of the kept fields: the shifts, and heap, clusters and
// FAT inside the volume; no signature, no name.
TEST(ExfatBootView, CheckVolumeNamesTheRuleTheFieldsBreak)
{
    struct Case {
        const char* why;
        size_t offset;
        uint32_t value;
        size_t width;  // 0 leaves the sound copy
        eExfatBootCheck expected;
    };
    // Each case writes one little-endian value over the sound boot sector; a width of 0 writes
    // nothing. The offsets follow the case names: 0x6C is the sector shift, 0x6D the cluster
    // shift, 0x58 the heap offset, 0x5C the cluster count and 0x54 the FAT length.
    const Case kCases[] = {
        {"sound", 0, 0, 0, eExfatBootCheck::Ok},
        {"without its name: the fields hold none", 3, 0, 8, eExfatBootCheck::Ok},
        {"sector below 512 bytes", 0x6C, 8, 1, eExfatBootCheck::BadSectorShift},
        {"sector of 8 KiB", 0x6C, 13, 1, eExfatBootCheck::BadSectorShift},
        {"cluster above 32 MiB", 0x6D, 17, 1, eExfatBootCheck::BadClusterShift},  // 9 + 17 > 25
        {"heap at the volume's end", 0x58, 131072, 4, eExfatBootCheck::BadHeapOffset},
        {"no clusters", 0x5C, 0, 4, eExfatBootCheck::BadClusterCount},
        {"more clusters than the heap holds", 0x5C, 15873, 4, eExfatBootCheck::BadClusterCount},
        {"a FAT too short for its clusters", 0x54, 8, 4, eExfatBootCheck::FatTooShort},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> boot = MakeExfatBoot();
        PutLe(boot, c.offset, c.value, c.width);
        EXPECT_EQ(CExfatBootView::CheckVolume(ByteSpan(boot)), c.expected);
        // FromVolume must succeed in the same cases in which CheckVolume reports Ok.
        EXPECT_EQ(CExfatBootView::FromVolume(ByteSpan(boot)).has_value(), c.expected == eExfatBootCheck::Ok);
    }
    const std::vector<uint8_t> boot = MakeExfatBoot();
    EXPECT_EQ(CExfatBootView::CheckVolume(ByteSpan(boot.data(), 109)), eExfatBootCheck::TooShort);
    // The cluster shift at 0x6D (109) is the last byte read, so 110 bytes are enough and 109 are
    // too few.
    EXPECT_EQ(CExfatBootView::CheckVolume(ByteSpan(boot.data(), 110)), eExfatBootCheck::Ok);
    EXPECT_EQ(CExfatBootView::CheckVolume(ByteSpan()), eExfatBootCheck::TooShort);
}

}  // namespace
}  // namespace ondisk
