/*
 * Checks that the APFS superblock view reads its fields from a built superblock, and that Check
 * names the first rule a damaged copy breaks. Fields reads a kept copy of at least 1384 bytes
 * without checking it.
 */
#include "ApfsSuperblockView.h"

#include <gtest/gtest.h>

#include <vector>

#include "BootSectors.h"
#include "PutBytes.h"

using namespace ondisk;

namespace {

TEST(ApfsSuperblockView, DecodesTheFieldsItReads)
{
    const std::vector<uint8_t> bytes = MakeApfsSuperblock();
    std::optional<CApfsSuperblockView> view = CApfsSuperblockView::From(ByteSpan(bytes));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->BlockSize(), 4096u);
    EXPECT_EQ(view->BlockCount(), 32768u);
    EXPECT_FALSE(view->DescContiguous());
    // A flag in bit 31 of the raw count is reported by DescContiguous and is not part of the
    // count.
    EXPECT_EQ(view->DescBlocks(), 16u) << "bit 31 removed";
    EXPECT_EQ(view->DataBlocks(), 32u);
    EXPECT_EQ(view->DescLength(), 2u);
    EXPECT_EQ(view->OmapOid(), 20000u);
    EXPECT_EQ(view->MaxFileSystems(), 100);
    EXPECT_EQ(view->FsOid(99), 1026u) << "the last slot lies inside the kept 1384 bytes";
}

TEST(ApfsSuperblockView, NamesTheRuleADamagedSuperblockBreaks)
{
    struct tagCase {
        const char* why;
        size_t offset;
        uint64_t value;
        size_t width;
        eApfsSuperblockCheck expected;
    };
    // Each case writes one little-endian value over the sound superblock. The block sizes show the
    // accepted range: 4096 to 64 KiB passes, while 2048, 128 KiB and 12288 (not a power of two)
    // fail.
    const tagCase kCases[] = {
        {"no magic", 32, 0, 4, eApfsSuperblockCheck::BadMagic},
        {"a B-tree node's type", 24, 0x40000002, 4, eApfsSuperblockCheck::NotContainerSuperblock},
        {"block size 0", 36, 0, 4, eApfsSuperblockCheck::BadBlockSize},
        {"block size 2048", 36, 2048, 4, eApfsSuperblockCheck::BadBlockSize},
        {"block size 12288, not a power of two", 36, 12288, 4, eApfsSuperblockCheck::BadBlockSize},
        {"block size 128 KiB", 36, 131072, 4, eApfsSuperblockCheck::BadBlockSize},
        {"block size 64 KiB", 36, 65536, 4, eApfsSuperblockCheck::Ok},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bytes = MakeApfsSuperblock();
        PutLe(bytes, c.offset, c.value, c.width);
        EXPECT_EQ(CApfsSuperblockView::Check(ByteSpan(bytes)), c.expected);
    }
    const std::vector<uint8_t> bytes = MakeApfsSuperblock();
    // 1383 bytes is one short of the 1384 that Check and Fields need.
    EXPECT_EQ(CApfsSuperblockView::Check(ByteSpan(bytes.data(), 1383)), eApfsSuperblockCheck::TooShort);
    EXPECT_FALSE(CApfsSuperblockView::Fields(ByteSpan(bytes.data(), 1383)));
    std::vector<uint8_t> zeros(1384, 0);
    // An all-zero copy still gives a view, because Fields applies no rules.
    std::optional<CApfsSuperblockView> kept = CApfsSuperblockView::Fields(ByteSpan(zeros));
    ASSERT_TRUE(kept) << "a kept copy is read whatever it holds";
    EXPECT_EQ(kept->BlockSize(), 4096u) << "0 is read as 4096";
}

}  // namespace
