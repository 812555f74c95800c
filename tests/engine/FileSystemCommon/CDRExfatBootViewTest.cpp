/*
 * Checks that CDRExfatBootView reads each exFAT boot-sector field from its little-endian offset.
 * It also checks that Check names the first rule a damaged field breaks. MakeExfatBoot builds one
 * consistent volume, and every damage case changes a single field of a fresh copy, so only that
 * field's rule can fail. From is expected to return an empty optional whenever Check does not
 * return Ok.
 */
#include "FileSystemCommon/CDRExfatBootView.h"

#include <gtest/gtest.h>

#include <vector>

#include "PutBytes.h"

namespace NORV {
namespace {

// 64 MiB volume: 512-byte sectors, 8 sectors a cluster, FAT at 2048 for
// 128 sectors, heap at 4096, 15872 clusters, root at 5.
std::vector<uint8_t> MakeExfatBoot()
{
    std::vector<uint8_t> boot(512, 0);
    PutLe64(boot, 0x40, 2048);
    PutLe64(boot, 0x48, 131072);
    PutLe32(boot, 0x50, 2048);
    PutLe32(boot, 0x54, 128);
    PutLe32(boot, 0x58, 4096);
    PutLe32(boot, 0x5C, 15872);
    PutLe32(boot, 0x60, 5);
    PutLe32(boot, 0x64, 0x1234ABCD);
    // Shift fields, not sizes: 1 << 9 = 512 and 1 << 3 = 8.
    boot[0x6C] = 9;
    boot[0x6D] = 3;
    return boot;
}

TEST(CDRExfatBootViewTest, ReadsTheFields)
{
    const std::vector<uint8_t> boot = MakeExfatBoot();
    const std::optional<CDRExfatBootView> view = CDRExfatBootView::From(ByteSpan(boot));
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

TEST(CDRExfatBootViewTest, NamesTheRuleADamagedFieldBreaks)
{
    struct Case {
        const char* why;
        size_t offset;
        uint32_t value;
        int width;
        eExfatBootCheck expected;
    };
    // The limits come from the base volume. The heap spans 131072 - 4096 = 126976 sectors, which
    // at 8 sectors a cluster is exactly 15872 clusters, so 15873 is one too many. A FAT of 8
    // sectors holds 8 * 512 / 4 = 1024 entries, far short of 15872.
    const Case kCases[] = {
        {"sector below 512 bytes", 0x6C, 8, 1, eExfatBootCheck::BadSectorShift},
        {"sector above 32 KiB", 0x6C, 16, 1, eExfatBootCheck::BadSectorShift},
        {"cluster above 32 MiB", 0x6D, 17, 1, eExfatBootCheck::BadClusterShift},  // 9 + 17 > 25
        {"heap at the volume's end", 0x58, 131072, 4, eExfatBootCheck::BadHeapOffset},
        {"no clusters", 0x5C, 0, 4, eExfatBootCheck::BadClusterCount},
        {"more clusters than the heap holds", 0x5C, 15873, 4, eExfatBootCheck::BadClusterCount},
        {"a FAT too short for its clusters", 0x54, 8, 4, eExfatBootCheck::FatTooShort},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> boot = MakeExfatBoot();
        // One-byte fields are the two shifts; every other case writes a 32-bit little-endian
        // value.
        if (c.width == 1) boot[c.offset] = static_cast<uint8_t>(c.value);
        else PutLe32(boot, c.offset, c.value);
        EXPECT_EQ(CDRExfatBootView::Check(ByteSpan(boot)), c.expected);
        EXPECT_FALSE(CDRExfatBootView::From(ByteSpan(boot)));
    }
    const std::vector<uint8_t> boot = MakeExfatBoot();
    // 110 bytes reach the cluster shift at 0x6D = 109; 109 bytes stop just before it.
    EXPECT_EQ(CDRExfatBootView::Check(ByteSpan(boot.data(), 109)), eExfatBootCheck::TooShort);
    EXPECT_EQ(CDRExfatBootView::Check(ByteSpan(boot.data(), 110)), eExfatBootCheck::Ok);
}

}  // namespace
}  // namespace NORV
