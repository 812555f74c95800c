/*
 * Checks the FAT32 boot view. The view is read from a whole boot sector and from its kept block,
 * the total-sector field is chosen between two fields, the allowed sizes are tested, and
 * CheckVolume reports the first rule a block breaks. BlockOf cuts the block out of a built sector
 * at the view's own offset and length.
 */
#include "Fat32BootView.h"

#include <gtest/gtest.h>

#include <vector>

#include "BootSectors.h"
#include "PutBytes.h"

namespace ondisk {
namespace {

ByteSpan BlockOf(const std::vector<uint8_t>& boot)
{
    // Sub gives null data if the sector is shorter than the block's end.
    return ByteSpan(boot).Sub(CFat32BootView::kBlockOffset, CFat32BootView::kBlockBytes);
}

TEST(Fat32BootView, ReadsEveryFieldOfASectorAndOfItsBlock)
{
    tagFat32BootShape shape;
    shape.bytesPerSector = 4096;
    shape.label = "MY DISK    ";
    const std::vector<uint8_t> boot = MakeFat32Boot(shape);
    for (const std::optional<CFat32BootView>& view :
         {CFat32BootView::From(ByteSpan(boot)), CFat32BootView::FromBlock(BlockOf(boot))}) {
        ASSERT_TRUE(view);
        EXPECT_EQ(view->BytesPerSector(), 4096);
        EXPECT_EQ(view->SectorsPerCluster(), 8);
        EXPECT_EQ(view->ReservedSectors(), 32);
        EXPECT_EQ(view->FatCount(), 2);
        EXPECT_EQ(view->Media(), 0xF8);
        EXPECT_EQ(view->SectorsPerTrack(), 63);
        EXPECT_EQ(view->Heads(), 255);
        EXPECT_EQ(view->TotalSectors(), 1000000u);
        EXPECT_EQ(view->SectorsPerFat(), 1000u);
        EXPECT_EQ(view->RootCluster(), 2u);
        EXPECT_EQ(view->BackupBootSector(), 6);
        EXPECT_TRUE(view->HasLabel());
        EXPECT_EQ(view->SerialNumber(), 0x1234ABCDu);
        // The label's trailing spaces are dropped: "MY DISK    " reads as "MY DISK".
        EXPECT_EQ(view->Label(), "MY DISK");
        EXPECT_TRUE(view->NamesFat32());
        EXPECT_TRUE(view->ReservedIsZero());
    }
}

TEST(Fat32BootView, TakesTheTotalFromEitherSizeField)
{
    struct Case {
        const char* why;
        uint16_t smallField;
        uint32_t largeField;
        uint32_t total;
    };
    // The 16-bit field at offset 19 wins whenever it is nonzero; only a zero there sends the
    // reader to the 32-bit field at offset 32.
    const Case kCases[] = {
        {"the 32-bit field", 0, 1000000, 1000000},
        // mkfs.fat writes the size of a volume below 65536 sectors there.
        {"the 16-bit field", 40000, 0, 40000},
        {"both: the 16-bit one", 40000, 1000000, 40000},
        {"neither", 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> boot = MakeFat32Boot();
        PutLe16(boot, 19, c.smallField);
        PutLe32(boot, 32, c.largeField);
        EXPECT_EQ(CFat32BootView::FromBlock(BlockOf(boot))->TotalSectors(), c.total);
    }
}

TEST(Fat32BootView, SizesInTheFormatsRange)
{
    struct Case {
        const char* why;
        uint32_t value;
        bool sectorBytes;
        bool clusterSectors;
    };
    // Sector sizes must be powers of two from 512 to 4096 bytes. Cluster sizes must be powers of
    // two from 1 to 128 sectors.
    const Case kCases[] = {
        {"0", 0, false, false},
        {"1", 1, false, true},
        {"3: not a power of two", 3, false, false},
        {"128", 128, false, true},
        {"256: clusters above 128 sectors", 256, false, false},
        {"512", 512, true, false},
        {"1536: not a power of two", 1536, false, false},
        {"4096", 4096, true, false},
        {"8192: sectors above 4 KiB", 8192, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CFat32BootView::IsSectorBytes(c.value), c.sectorBytes);
        EXPECT_EQ(CFat32BootView::IsClusterSectors(c.value), c.clusterSectors);
    }
}

// The engine's check of a kept block: the sizes, and a volume that holds its
// FATs and some data; no signature, no jump.
TEST(Fat32BootView, CheckVolumeNamesTheRuleABlockBreaks)
{
    struct Case {
        const char* why;
        size_t offset;  // in the boot sector
        size_t width;   // 0 leaves the sound copy
        uint64_t value;
        eFat32BootCheck expected;
    };
    // Each case writes one little-endian value over the sound sector; a width of 0 writes nothing.
    // Offset 510 lies outside the block, so zeroing the signature changes nothing that CheckVolume
    // reads.
    const Case kCases[] = {
        {"sound", 0, 0, 0, eFat32BootCheck::Ok},
        {"without 55 AA: the block holds none", 510, 1, 0, eFat32BootCheck::Ok},
        {"sector of 1000 bytes", 11, 2, 1000, eFat32BootCheck::BadSectorSize},
        {"sector of 8 KiB", 11, 2, 8192, eFat32BootCheck::BadSectorSize},
        {"cluster of 3 sectors", 13, 1, 3, eFat32BootCheck::BadClusterSize},
        {"no FAT", 16, 1, 0, eFat32BootCheck::NoFats},
        {"no FAT size", 36, 4, 0, eFat32BootCheck::NoFatSize},
        {"no sector count", 32, 4, 0, eFat32BootCheck::NoSectorCount},
        {"FATs up to the last sector", 32, 4, 32 + 2 * 1000, eFat32BootCheck::DataPastEnd},
        {"one data sector", 32, 4, 32 + 2 * 1000 + 1, eFat32BootCheck::Ok},
        {"FATs past a 16-bit count", 19, 2, 2000, eFat32BootCheck::DataPastEnd},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> boot = MakeFat32Boot();
        PutLe(boot, c.offset, c.value, c.width);
        EXPECT_EQ(CFat32BootView::CheckVolume(BlockOf(boot)), c.expected);
    }
}

TEST(Fat32BootView, ABlockNeedsEightyBytes)
{
    const std::vector<uint8_t> boot = MakeFat32Boot();
    const ByteSpan block = BlockOf(boot);
    // A block of 79 bytes is one short of the 80 it needs.
    EXPECT_EQ(CFat32BootView::CheckVolume(block.Sub(0, 79)), eFat32BootCheck::TooShort);
    EXPECT_EQ(CFat32BootView::CheckVolume(ByteSpan()), eFat32BootCheck::TooShort);
    EXPECT_FALSE(CFat32BootView::FromBlock(block.Sub(0, 79)));
    EXPECT_TRUE(CFat32BootView::FromBlock(block));
    // Check reads a whole boot sector, so 511 bytes are too few.
    EXPECT_EQ(CFat32BootView::Check(ByteSpan(boot.data(), 511)), eFat32BootCheck::TooShort);
}

}  // namespace
}  // namespace ondisk
